// zarn: the game program, run by the BBS once per caller. Its optional argument names the drop
// file, or the directory that holds it; --shared lets callers on several nodes play at once. The
// game directory is the current directory.
#include <iostream>
#include <string_view>
#include <vector>

#include "door/commands/door_program.h"
#include "door/platform/platform_posix.h"

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const vex::DoorOptions options = vex::doorOptions(arguments);
    if (options.help) {
        std::cerr << vex::kDoorUsage;
        return 0;
    }
    try {
        vex::PosixPlatform platform(".");
        return vex::runDoor(platform, options, vex::gameHooks());
    } catch (...) {
        // The platform is gone by now, so the terminals are back in their own modes; the fault
        // itself still ends the program loudly.
        throw;
    }
}
