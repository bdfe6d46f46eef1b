// The = command, buying a defense drone, and N, a turn of the world alone.
#include <gtest/gtest.h>

#include "common/file_names.h"
#include "door/commands/commands.h"
#include "door/world/factions.h"
#include "tests/support/ansi_literals.h"
#include "tests/support/door_fixture.h"

namespace vex {
namespace {

using test::DoorFixture;
using test::Universe;

// The caller is player 4, in sector 30.
class BuyDrone : public ::testing::Test {
  protected:
    // The basic universe fills records 0 to 3, so the caller becomes record 4, the number that
    // buy() and me() use. His 40000 credits cover the price of 35000 and leave 5000.
    void SetUp() override {
        PlayerRecord me = test::makePlayer("Test Caller", "Buyer", 30);
        me.credits = 40000;
        u.players.push_back(me);
    }
    // Saves u and empties the log at each call, so repeated purchases on one fixture start from
    // the same state. The result is not read back: u remains the picture before the purchase,
    // which the tests compare with the file.
    After buy(std::string_view keys) {
        u.save(fx.dir);
        fx.dir.write(kLogFile, "");
        fx.open();
        fx.playAs(4);
        fx.type(keys);
        return buyDroneCommand(*fx.door);
    }
    PlayerRecord& me() { return u.players[4]; }
    Universe u = Universe::basic();
    DoorFixture fx;
};

TEST_F(BuyDrone, DroneIsWrittenAtTheEndThenTheBuyerIsCharged) {
    struct Case {
        const char* key;
        const char* echo;
        uint16_t equipment;
    };
    // The answer ends up in the drone's equipment field: 123 when it guards just this sector, 0
    // when it does not. Both answers buy the drone.
    for (const Case& c : {Case{"Y", "Y", 123}, Case{"n", "N", 0}}) {
        fx.platform.line.hangUpWhenDrained = false;
        EXPECT_EQ(buy(c.key), After::LoopTop);
        EXPECT_EQ(fx.takeOutput(), std::string("\r\nMake it guard just this sector? ") + c.echo +
                                       "\r\n" + test::esc(18) + "\r\n* * * * * DONE * * * * *\r\n");

        std::vector<PlayerRecord> players = test::loadPlayers(fx.dir);
        // Five records before, six after: the drone was appended as record 5. The test must stop
        // on any other size, because players[5] is read below.
        ASSERT_EQ(players.size(), 6u);
        // The fields not set here keep their defaults, so comparing whole records also catches a
        // value the purchase should not have filled in.
        PlayerRecord drone;
        drone.alias.assign("Perimeter Defense Drone");
        drone.sector = 30;
        drone.fighters = 5000;
        drone.mines = 10;
        drone.ore = 4;
        drone.equipment = c.equipment;
        EXPECT_EQ(players[5], drone);
        PlayerRecord charged = me();
        charged.credits = 5000;
        // Comparing the whole record shows that the credits are all that changed for the buyer; no
        // turn was spent.
        EXPECT_EQ(players[4], charged);
        EXPECT_EQ(fx.dir.read(kLogFile), "\r\n03-05 09:07 Buyer bought a defense drone");
    }
}

TEST_F(BuyDrone, RefusalsCostNothing) {
    struct Case {
        const char* name;
        uint16_t credits;
        bool fileFull;
        std::string output;
    };
    // 34999 is one credit short. The second caller has exactly the price, so the full file alone
    // can be what stops him.
    const Case cases[] = {
        {"too poor", 34999, false, test::esc(4) + "\r\nYou can't afford to buy it!\r\n"},
        {"player file full", 35000, true, "\r\nThe Federation is temporarily out of drones.\r\n"},
    };
    for (const Case& c : cases) {
        me().credits = c.credits;
        // Records 5 to 200 taken: the next record would be 201.
        u.players.resize(5);
        if (c.fileFull) {
            for (int n = 5; n <= 200; ++n)
                u.players.push_back(test::makePlayer("P " + std::to_string(n), "P", 9));
        }
        EXPECT_EQ(buy("Y"), After::LoopTop) << c.name;
        EXPECT_EQ(fx.takeOutput(), c.output) << c.name;
        EXPECT_EQ(test::loadPlayers(fx.dir), u.players) << c.name;
        EXPECT_EQ(fx.dir.read(kLogFile), "") << c.name;
    }
}

TEST_F(BuyDrone, CallerGoneAtTheQuestionBuysNothing) {
    // The line drops before an answer. That must not be taken for an N, since N buys a drone as
    // well.
    EXPECT_EQ(buy(""), After::LoopTop);
    EXPECT_EQ(test::loadPlayers(fx.dir), u.players);
    EXPECT_EQ(fx.dir.read(kLogFile), "");
}

TEST(WaitCommand, TheWorldTakesATurnAndTheCallerIsBackAtThePrompt) {
    DoorFixture fx;
    Universe u = Universe::basic();
    u.players.push_back(test::makePlayer("Test Caller", "Waiter", 30));
    PlayerRecord patrol;
    patrol.alias.assign("A Martian Patrol");
    patrol.sector = 45;
    patrol.fighters = 750;
    patrol.ore = 3;
    u.players.push_back(patrol);
    u.save(fx.dir);
    fx.open();
    // 5 is the patrol's record number, after the waiting caller at 4. It is set on the opened door
    // because the slots belong to the door's world, not to the saved universe.
    fx.door->world.patrolSlots = {0, 0, 5};
    fx.playAs(4);

    EXPECT_EQ(waitCommand(*fx.door), After::Prompt);
    std::vector<PlayerRecord> players = test::loadPlayers(fx.dir);
    // The patrol's step from sector 45 to 46 is the sign that the world took its turn.
    EXPECT_EQ(players[5].sector, 46);
    EXPECT_EQ(players[4], u.players[4]);  // no turn spent
    EXPECT_EQ(fx.door->here.ship, u.players[4]);
}

}  // namespace
}  // namespace vex
