// The L command: landing, the refusals before a fight, and invading a planet somebody else owns.
#include <gtest/gtest.h>

#include "common/file_names.h"
#include "door/commands/planets.h"
#include "tests/support/ansi_literals.h"
#include "tests/support/door_fixture.h"

namespace vex {
namespace {

using test::DoorFixture;
using test::esc;
using test::makePlayer;
using test::Universe;

const std::string kTurnsLine = "\r\n 300 turns left, 30 minutes left\r\n";

class Landing : public ::testing::Test {
  protected:
    void SetUp() override {
        u = Universe::basic();
        u.players.push_back(makePlayer("Test Caller", "Ace", 125));
        u.planets[12].owner = 2;  // the Venusian Outpost, in sector 125
    }
    PlayerRecord& me() { return u.players[4]; }
    After land(std::string_view keys) {
        u.save(f.dir);
        f.open();
        f.playAs(4);
        f.platform.line.hangUpWhenDrained = false;
        f.type(keys);
        return landCommand(*f.door);
    }

    Universe u;
    DoorFixture f;
};

TEST_F(Landing, NoPlanetCostsNoTurn) {
    me().sector = 2;
    EXPECT_EQ(land(""), After::LoopTop);
    EXPECT_EQ(f.takeOutput(), esc(20) + "\r\nThere is no planet in this sector!");
    EXPECT_EQ(test::loadPlayers(f.dir)[4].turns, 300);
}

TEST_F(Landing, NoTurnLeftIsRefused) {
    me().turns = 0;
    EXPECT_EQ(land(""), After::Prompt);
    EXPECT_EQ(f.takeOutput(), "\r\n   0 turns left, 30 minutes left\r\n" + esc(20) +
                                  "\r\nYou don't have any turns left!");
}

TEST_F(Landing, TheDominantPlayerMayNotInvadeAnAsteroid) {
    u.save(f.dir);
    f.open();
    f.door->world.dominantPlayer = 4;
    f.playAs(4);
    f.platform.line.hangUpWhenDrained = false;
    EXPECT_EQ(landCommand(*f.door), After::Prompt);
    EXPECT_EQ(f.takeOutput(),
              kTurnsLine + esc(14) + "\r\nYou can only invade planets now due to your size!");
    EXPECT_EQ(test::loadPlayers(f.dir)[4].turns, 299);  // the turn was spent first
}

TEST_F(Landing, TheDominantPlayerStillLandsOnAnUnownedAsteroid) {
    u.planets[12].owner = 0;
    u.save(f.dir);
    f.open();
    f.door->world.dominantPlayer = 4;
    f.playAs(4);
    f.platform.line.hangUpWhenDrained = false;
    f.type("L");
    EXPECT_EQ(landCommand(*f.door), After::LoopTop);
    std::string out = f.takeOutput();
    const std::string head = kTurnsLine + esc(2) + "\r\nAsteroid: Venusian Outpost\r\n\r\n";
    EXPECT_EQ(out.substr(0, head.size()), head);
    EXPECT_EQ(out.substr(out.size() - 3), "L\r\n");
}

TEST_F(Landing, DecliningTheFightLeavesEverythingAsItWas) {
    u.planets[12].fighters = 500;
    u.planets[12].mines = 300;
    EXPECT_EQ(land("N"), After::LoopTop);
    EXPECT_EQ(f.takeOutput(),
              kTurnsLine + esc(12) + "\r\nYou don't own this planet. Fight your way on? N\r\n");
    EXPECT_EQ(test::loadPlanets(f.dir)[12], u.planets[12]);
    EXPECT_EQ(f.dir.read(kLogFile), "");
}

}  // namespace
}  // namespace vex
