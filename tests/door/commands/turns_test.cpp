// Spending a turn: the world's step first on every fourth turn, the turns line, the write.
#include <gtest/gtest.h>

#include "common/text.h"
#include "door/commands/commands.h"
#include "tests/support/door_fixture.h"

namespace vex {
namespace {

// Spends one turn in a saved game and reads the player record back from disk. spend() saves Ace
// with the given turns and 100 credits, then leaves 5 credits in memory before calling useTurn.
// The credits ace() finds afterwards tell whether the state was reloaded (100) or written as it
// stood (5).
struct Turn {
    test::DoorFixture f;
    bool spend(uint16_t turns) {
        test::Universe u = test::Universe::basic();
        PlayerRecord ace = test::makePlayer("Jane Doe", "Ace", 20);
        ace.turns = turns;
        ace.credits = 100;
        u.players.push_back(ace);
        u.save(f.dir);
        f.open();
        f.playAs(4);
        f.platform.line.hangUpWhenDrained = false;
        f.door->here.ship.credits = 5;  // not written: only a reload brings back the 100
        return useTurn(*f.door);
    }
    PlayerRecord ace() const { return test::loadPlayers(f.dir).at(4); }
};

TEST(UseTurn, TheWorldStepsBeforeEveryFourthTurn) {
    // The world steps when turns % 4 is 3, as with 7 and 3. The line shows the count before
    // spending: 7 is printed while the file ends with 6.
    const struct {
        uint16_t turns;
        bool worldStep;
    } cases[] = {{7, true}, {3, true}, {6, false}, {4, false}, {1, false}};
    for (const auto& c : cases) {
        Turn t;
        ASSERT_TRUE(t.spend(c.turns));
        EXPECT_EQ(t.f.takeOutput(),
                  "\r\n" + putNumber4(c.turns) + " turns left, 30 minutes left\r\n");
        EXPECT_EQ(t.ace().turns, c.turns - 1);
        EXPECT_EQ(t.ace().credits, c.worldStep ? 100 : 5) << c.turns;
    }
}

TEST(UseTurn, NoTurnLeftIsRefusedAfterTheTurnsLine) {
    Turn t;
    EXPECT_FALSE(t.spend(0));
    EXPECT_EQ(t.f.takeOutput(), "\r\n   0 turns left, 30 minutes left\r\n");
    EXPECT_EQ(t.ace().turns, 0);
    EXPECT_EQ(t.ace().credits, 100);
}

}  // namespace
}  // namespace vex
