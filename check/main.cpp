// zarnchek: lists the sectors that cannot be reached from Earth's sector, and with --map draws
// the universe.
#include <unistd.h>

#include <iostream>

#include "check/check_options.h"
#include "check/check_program.h"
#include "common/standard_descriptors.h"

int main(int argc, char** argv) {
    vex::fillStandardDescriptors();
    const vex::ParsedCheckOptions parsed =
        vex::parseCheckOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.help) {
        std::cout << parsed.message;
        return std::cout.flush() ? 0 : 1;
    }
    if (!parsed.options) {
        std::cerr << parsed.message;
        return 2;
    }
    return vex::runCheck(*parsed.options, std::cout, std::cerr, isatty(STDOUT_FILENO));
}
