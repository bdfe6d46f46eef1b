// journal_probe: the game itself, with the record files' journal on or off, so that the benchmark
// can play the same session both ways. Run like zarn, with one argument more in front:
//
//   journal_probe on|off [--shared] [dropfile-or-directory]
#include <string_view>
#include <vector>

#include "door/commands/door_program.h"
#include "door/platform/platform_posix.h"

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    vex::PosixPlatform platform(".");
    const std::vector<std::string_view> arguments(argv + 2, argv + argc);
    vex::DoorOptions options = vex::doorOptions(arguments);
    options.journal = std::string_view(argv[1]) == "on";
    return vex::runDoor(platform, options, vex::gameHooks());
}
