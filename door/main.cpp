// zarn: the game program, run by the BBS once per caller.
#include "door/commands/door_program.h"
#include "door/session/platform_posix.h"

int main() {
    try {
        vex::PosixPlatform platform(".");
        return vex::runDoor(platform, vex::DoorOptions{}, vex::gameHooks());
    } catch (...) {
        // The platform is gone by now, so the terminals are back in their own modes; the fault
        // itself still ends the program loudly.
        throw;
    }
}
