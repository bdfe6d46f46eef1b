// zarn: the game program, run by the BBS once per caller.
#include "door/commands/door_program.h"
#include "door/session/platform_posix.h"

int main() {
    vex::PosixPlatform platform(".");
    vex::DoorOptions options;
    int code = vex::runDoor(platform, options, vex::gameHooks());
    return code;
}
