// Scripted sessions that together use every command and sub-menu of the game, each on a small
// universe set up for it. The reliability tests replay them with hang-ups, file faults and
// damaged files.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "door/platform/platform.h"
#include "tests/support/door_fixture.h"
#include "tests/support/memory_game.h"

namespace vex::test {

struct SessionScript {
    std::string name;
    std::string caller;  // "first last" as the drop file gives it
    std::string keys;
    int exitCode = 0;  // of the whole session, when nothing goes wrong
    // Texts that the session shows when it follows its intended way through the menus.
    std::vector<std::string> shows;
    // The universe and the other files before the session.
    std::function<void(Universe&)> setUp = [](Universe&) {};
    std::vector<std::string> flagFiles = {};
    uint8_t day = 5;  // of March 2026; the 3rd, 7th, ... are alien days
};

const std::vector<SessionScript>& sessionScripts();

// The universe every script starts from: the basic one with two players in sector 1, Jane Doe
// (record 4, rich) and Bob Roe (record 5), both last on the day before.
Universe scriptUniverse();

// The time of a script's session.
ClockReading scriptTime(const SessionScript& script);

// Writes the script's files into the game (the record files anew, flag files beside them).
void setUpGame(MemoryGame& game, const SessionScript& script);

// Plays the script on the game as it stands; the line drops after `hangUpAfter` keys (-1: never;
// once the keys have run out the session ends at the idle limit). Returns the exit code.
int playScript(MemoryGame& game, const SessionScript& script, int hangUpAfter = -1);

}  // namespace vex::test
