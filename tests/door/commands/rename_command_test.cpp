// The * command: a new alias for 10000 credits, the old one kept in the log.
#include <gtest/gtest.h>

#include "common/file_names.h"
#include "door/commands/commands.h"
#include "tests/support/door_fixture.h"
#include "tests/support/session_checks.h"

namespace vex {
namespace {

using test::c;

// Runs renameCommand on a saved game where Ace is record 4, and checks the text, the stored record
// and the log. run() does the whole setup, queues the keys and returns the command's result, and
// ace() then reads the record back from disk. Each case uses a Rename of its own, so it starts
// from a new game.
struct Rename {
    test::DoorFixture f;
    After run(uint16_t credits, const std::string& keys) {
        test::Universe u = test::Universe::basic();
        PlayerRecord ace = test::makePlayer("Jane Doe", "Ace", 20);
        ace.credits = credits;
        u.players.push_back(ace);
        u.save(f.dir);
        f.open();
        f.playAs(4);
        f.door->here.ship = u.players[1];  // the command reloads the caller first
        f.platform.line.hangUpWhenDrained = false;
        f.type(keys);
        return renameCommand(*f.door);
    }
    PlayerRecord ace() const { return test::loadPlayers(f.dir).at(4); }
};

TEST(Rename, TheNewNameCostsTenThousandCredits) {
    Rename r;
    // The first Enter gives an empty name, which only brings the question again; the Y confirms
    // the second answer. 10000 credits are exactly enough and leave 0.
    EXPECT_EQ(r.run(10000, "\rThe Ace of Spades\rY"), After::Prompt);
    const std::string question = c(2) + "\r\nChange your name to what? ";
    EXPECT_EQ(r.f.takeOutput(), question + "\r\n" + question + "The Ace of Spades\r\n" +
                                    "The Ace of Spades" + c(15) + " <-- Use this? Y\r\n" + c(18) +
                                    "\r\n* * * * * DONE * * * * *\r\n");
    EXPECT_EQ(r.ace().alias.text(), "The Ace of Spades");
    EXPECT_EQ(r.ace().credits, 0);
    EXPECT_EQ(r.f.dir.read(kLogFile), "\r\n03-05 09:07 Ace: name changed!");
}

TEST(Rename, NothingChangesWithoutAYesOrTheCredits) {
    {
        Rename r;
        // 12000 credits would pay for the change, so only the N can have stopped it.
        EXPECT_EQ(r.run(12000, "Zed\rN"), After::Prompt);
        EXPECT_EQ(r.ace().alias.text(), "Ace");
        EXPECT_EQ(r.ace().credits, 12000);
        EXPECT_EQ(r.f.dir.read(kLogFile), "");
    }
    {
        Rename r;
        EXPECT_EQ(r.run(9999, "Zed\rY"), After::Prompt);
        // The price is checked before the name is asked for, so the refusal is the whole output.
        EXPECT_EQ(r.f.takeOutput(), c(14) + "\r\nChanging your name costs 10000 credits!");
        EXPECT_EQ(r.ace().credits, 9999);
    }
}

}  // namespace
}  // namespace vex
