# Builds the fuzz targets with clang in build/fuzz, beside the main build, and runs each of them
# briefly over its seed corpus as a test.
find_program(VEX_CLANGXX NAMES clang++ clang++-19 clang++-18 clang++-17 clang++-16 clang++-15
                               clang++-14)
if(NOT VEX_CLANGXX)
    message(WARNING "clang++ not found: the fuzz targets are neither built nor run")
    return()
endif()

include(ExternalProject)
ExternalProject_Add(vex_fuzzers
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/fuzz
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=${VEX_CLANGXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
               -DVEX_FUZZ=ON -DVEX_TESTS=OFF
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")

# A short run: a bounded number of inputs, at most some seconds, from a fixed seed. New inputs go
# to a scratch directory so that the committed seeds stay as they are.
set(VEX_FUZZ_SHORT_RUNS 30000 CACHE STRING "Inputs per fuzz target in the test suite")
set(VEX_FUZZ_SHORT_SECONDS 15 CACHE STRING "Seconds at most per fuzz target in the test suite")
file(GLOB VEX_FUZZ_SOURCES ${PROJECT_SOURCE_DIR}/fuzz/*_fuzz.cpp)
foreach(source ${VEX_FUZZ_SOURCES})
    get_filename_component(name ${source} NAME_WE)
    add_test(NAME fuzz.${name}
             COMMAND ${CMAKE_COMMAND} -DFUZZER=${CMAKE_BINARY_DIR}/fuzz/bin/${name}
                     -DSEEDS=${PROJECT_SOURCE_DIR}/fuzz/corpus/${name}
                     -DWORK=${CMAKE_BINARY_DIR}/fuzz-work/${name}
                     -DRUNS=${VEX_FUZZ_SHORT_RUNS} -DSECONDS=${VEX_FUZZ_SHORT_SECONDS}
                     -P ${PROJECT_SOURCE_DIR}/fuzz/run_fuzzer.cmake)
    set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 120)
endforeach()
