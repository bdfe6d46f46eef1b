// zarn: the game program, run by the BBS once per caller. Its one optional argument names the
// drop file, or the directory that holds it; the game directory is the current directory.
#include "door/commands/door_program.h"
#include "door/platform/platform_posix.h"

int main(int argc, char** argv) {
    try {
        vex::PosixPlatform platform(".");
        vex::DoorOptions options;
        if (argc > 1) options.dropFile = argv[1];
        return vex::runDoor(platform, options, vex::gameHooks());
    } catch (...) {
        // The platform is gone by now, so the terminals are back in their own modes; the fault
        // itself still ends the program loudly.
        throw;
    }
}
