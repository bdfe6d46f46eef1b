// door_probe: the door's real start-up, line and terminal followed by a fixed short session in
// place of the game, so that the key wait, the hang-up and the writes of a screen can be
// measured on their own. Run like zarn: a drop file in the current directory, no arguments.
//
// The session: a screen of about 3 KiB, "Press [ENTER] to continue: ", a screen of about 50 KiB,
// "Name? " (a line), "[name]" and "Key? " (one key), "Bye". A failed key read ends with code 4.
#include <string>

#include "common/text.h"
#include "door/platform/platform_posix.h"
#include "door/session/startup.h"

namespace {

using vex::col;
using vex::Door;

void screen(Door& door, int rows, const char* text) {
    for (int i = 1; i <= rows; ++i) {
        std::string row = col(static_cast<unsigned>(8 + i % 8));
        row += vex::fillTemplate(text, {static_cast<uint32_t>(i), i * 7u});
        row += col(7);
        row += "\r\n";
        door.print(row);
    }
}

void session(Door& door) {
    screen(door, 40, "Row ### of the first screen, holding ##### units of cargo.");
    if (!door.term().pressEnter()) door.endSession(vex::exitcode::kSession);
    screen(door, 700, "Row ### of the long screen: port, planet and sector ##### in range.");
    door.colour(9);
    door.print("Name? ");
    auto name = door.term().readLine();
    if (!name) door.endSession(vex::exitcode::kSession);
    door.colour(15);
    door.print("[" + *name + "]\r\nKey? ");
    auto key = door.term().readKey();
    if (!key) door.endSession(vex::exitcode::kSession);
    door.print("Bye\r\n");
    door.endSession(vex::exitcode::kNormal);
}

}  // namespace

int main() {
    try {
        vex::PosixPlatform platform(".");
        vex::DoorHooks hooks;
        hooks.play = session;
        return vex::runDoor(platform, vex::DoorOptions{}, hooks);
    } catch (...) {
        throw;  // after the platform has put the terminals back
    }
}
