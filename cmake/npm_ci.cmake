# npm packages the build needs (xterm.js for the web page, the browsers' driver for its tests and
# bench), each at the versions its package-lock.json pins.
find_program(VEX_NODE node REQUIRED)
find_program(VEX_NPM npm REQUIRED)

# Installs the packages that source_dir's package.json and package-lock.json name with `npm ci`
# into dest_dir/node_modules, and makes dest_dir/npm-ci.stamp when it is done: depend on that.
function(vex_npm_ci source_dir dest_dir comment)
    file(MAKE_DIRECTORY ${dest_dir})
    add_custom_command(
        OUTPUT ${dest_dir}/npm-ci.stamp
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source_dir}/package.json
                ${source_dir}/package-lock.json ${dest_dir}
        COMMAND ${VEX_NPM} ci --ignore-scripts --no-audit --no-fund --loglevel=error
        COMMAND ${CMAKE_COMMAND} -E touch ${dest_dir}/npm-ci.stamp
        WORKING_DIRECTORY ${dest_dir}
        DEPENDS ${source_dir}/package.json ${source_dir}/package-lock.json
        COMMENT ${comment})
endfunction()
