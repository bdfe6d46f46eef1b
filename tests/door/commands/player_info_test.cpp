// The player information sheet.
#include "door/commands/player_info.h"

#include <gtest/gtest.h>

#include "door/commands/commands.h"
#include "tests/support/door_fixture.h"
#include "tests/support/session_checks.h"

namespace vex {
namespace {

using test::c;

TEST(PlayerInfo, ShowsEveryFieldRightAlignedAndReloadsTheCaller) {
    test::DoorFixture f;
    test::Universe u = test::Universe::basic();
    PlayerRecord p = test::makePlayer("Jane Doe", "Ace", 187);
    p.fighters = 25000;
    p.mines = 1000;  // wider than its field: shown in full
    p.holds = 5;
    p.ore = 1234;
    p.organics = 0;
    p.equipment = 77;
    p.turns = 65535;
    p.credits = 9;
    // The records of basic() end at number 3, so this one becomes number 4, the number given to
    // playAs and showPlayerInfo.
    u.players.push_back(p);
    u.save(f.dir);
    f.open();
    f.playAs(4);
    f.door->here.ship = u.players[2];  // the sheet is read anew
    f.platform.line.hangUpWhenDrained = false;
    // The x is not Enter, so the pause drops it without an echo and waits for the next key.
    f.type("x\r");
    EXPECT_TRUE(showPlayerInfo(*f.door, 4));
    // Numbers end in column 15. Mines has room for three digits, so 1000 pushes its line to 16.
    EXPECT_EQ(f.takeOutput(), "\r\n" + c(3) + "Player information for " + c(15) + "Ace" + c(2) +
                                  "\r\n\r\n"
                                  "Sector:     187\r\n"
                                  "Fighters: 25000\r\n"
                                  "Mines:      1000\r\n"
                                  "Holds:        5\r\n"
                                  "  Ore:     1234\r\n"
                                  "  Org:        0\r\n"
                                  "  Equ:       77\r\n"
                                  "Turns:    65535\r\n"
                                  "Credits:      9\r\n" +
                                  c(15) + "\r\nPress [ENTER] to continue: \r\n" + c(7));
    EXPECT_EQ(f.door->here.ship, p);
    EXPECT_EQ(f.door->caller.currentSector, 187);
}

TEST(PlayerInfo, FailsWhenTheRecordOrTheLineFails) {
    test::DoorFixture f;
    test::Universe::basic().save(f.dir);
    f.open();
    f.platform.line.hangUpWhenDrained = false;
    EXPECT_FALSE(showPlayerInfo(*f.door, 4));  // no record 4
    // From here the line drops once the input is used up, so the closing pause fails.
    f.platform.line.hangUpWhenDrained = true;
    f.playAs(3);
    EXPECT_FALSE(showPlayerInfo(*f.door, 3));  // nobody presses Enter
}

TEST(PlayerInfo, TheICommandGoesBackToTheLoopTop) {
    test::DoorFixture f;
    test::Universe u = test::Universe::basic();
    u.players.push_back(test::makePlayer("Jane Doe", "Ace", 20));
    u.save(f.dir);
    f.open();
    f.playAs(4);
    f.type("\r");
    EXPECT_EQ(playerInfoCommand(*f.door), After::LoopTop);
    EXPECT_TRUE(test::contains(f.takeOutput(), "Player information for " + c(15) + "Ace"));
}

}  // namespace
}  // namespace vex
