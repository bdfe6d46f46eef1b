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

// Landing costs a turn, but the line is printed before the turn is taken and so still shows 300.
const std::string kTurnsLine = "\r\n 300 turns left, 30 minutes left\r\n";

// The ship is player record 4 and starts in the same sector as planet 12, which belongs to player
// 2. Unless a test changes the owner or the sector, L therefore leads to the question of a fight.
class Landing : public ::testing::Test {
  protected:
    void SetUp() override {
        u = Universe::basic();
        u.players.push_back(makePlayer("Test Caller", "Ace", 125));
        u.planets[12].owner = 2;  // the Venusian Outpost, in sector 125
    }
    PlayerRecord& me() { return u.players[4]; }
    // Saving, opening and choosing the player have to come in this order. A test that needs to
    // change the door's world before the command runs cannot use this helper and repeats the steps
    // itself.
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
    // The turns line is missing, which shows that the sector is checked for a planet before the
    // turn is counted.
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
    // This is state of the open door and not of the saved universe, so it can only be set after
    // open().
    f.door->world.dominantPlayer = 4;
    f.playAs(4);
    f.platform.line.hangUpWhenDrained = false;
    // Nothing is typed, because the refusal has to come before the question whether to fight.
    EXPECT_EQ(landCommand(*f.door), After::Prompt);
    EXPECT_EQ(f.takeOutput(),
              kTurnsLine + esc(14) + "\r\nYou can only invade planets now due to your size!");
    EXPECT_EQ(test::loadPlayers(f.dir)[4].turns, 299);  // the turn was spent first
}

TEST_F(Landing, TheDominantPlayerStillLandsOnAnUnownedAsteroid) {
    // With no owner there is nothing to invade, so the limit on the dominant player does not apply
    // and the menu opens at once.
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
    // The last three characters are the echo of the L that leaves the menu.
    EXPECT_EQ(out.substr(out.size() - 3), "L\r\n");
}

TEST_F(Landing, DecliningTheFightLeavesEverythingAsItWas) {
    u.planets[12].fighters = 500;
    u.planets[12].mines = 300;
    EXPECT_EQ(land("N"), After::LoopTop);
    EXPECT_EQ(f.takeOutput(),
              kTurnsLine + esc(12) + "\r\nYou don't own this planet. Fight your way on? N\r\n");
    EXPECT_EQ(test::loadPlanets(f.dir)[12], u.planets[12]);
    // The attack is logged only once the fight is accepted, so after an N the log is still empty.
    EXPECT_EQ(f.dir.read(kLogFile), "");
}

TEST_F(Landing, AFailedInvasionLeavesThePlanetsDefencesAsTheyWere) {
    PlanetRecord& outpost = u.planets[12];
    outpost.mines = 300;
    outpost.fighters = 500;
    outpost.ore = 40;
    me().fighters = 10;
    me().holds = 10;  // the first mine takes the fighters and the holds with them
    EXPECT_EQ(land("Y"), After::LoopTop);
    std::string out = f.takeOutput();
    EXPECT_NE(out.find("Fight your way on? Y\r\n"), std::string::npos);
    EXPECT_NE(out.find("Mines are exploding all around you!"), std::string::npos);
    EXPECT_EQ(out.find("Planet command?"), std::string::npos);

    // One mine has exploded, yet the file still holds 300. The losses of the defenders are kept
    // only if the invasion succeeds, so a ship that fails does not weaken the planet for the next
    // one.
    EXPECT_EQ(test::loadPlanets(f.dir)[12], outpost);
    EXPECT_EQ(test::loadPlayers(f.dir)[4].sector, 0);
    const std::string log = f.dir.read(kLogFile);
    // 50 is the exact length of the expected entry with its leading line break, and has to change
    // with the text or the planet's name.
    EXPECT_EQ(log.substr(0, 50), "\r\n03-05 09:07 Made an attacked on Venusian Outpost");
    EXPECT_EQ(log.find("Conquered"), std::string::npos);
}

TEST_F(Landing, AConquestTakesThePlanetWithoutItsGoodsAndCredits) {
    PlanetRecord& outpost = u.planets[12];
    outpost.fighters = 20;
    outpost.ore = 100;
    outpost.organics = 200;
    outpost.equipment = 300;
    outpost.credits = 5000;
    // The daily production differs from the stock: it is not cleared by the conquest, and the
    // expected record below keeps these values.
    outpost.oreDaily = outpost.organicsDaily = outpost.equipmentDaily = 50;
    outpost.fightersDaily = 50;
    outpost.minesDaily = 10;
    me().fighters = 100;
    // Y accepts the fight and L leaves the menu that the victory opens.
    EXPECT_EQ(land("YL"), After::LoopTop);
    std::string out = f.takeOutput();
    EXPECT_NE(out.find("You're being attacked by fighters!"), std::string::npos);
    EXPECT_NE(out.find("Planet command? (?=Help): " + esc(15) + "L\r\n"), std::string::npos);

    PlanetRecord conquered = outpost;
    conquered.owner = 4;
    conquered.fighters = 0;
    conquered.ore = conquered.organics = conquered.equipment = conquered.credits = 0;
    EXPECT_EQ(test::loadPlanets(f.dir)[12], conquered);
    // The goods and credits are gone from the planet but have not reached the ship. Its record
    // differs only by the turn and by the 20 fighters lost against the planet's 20.
    PlayerRecord ship = me();
    ship.turns = 299;
    ship.fighters = 80;
    EXPECT_EQ(test::loadPlayers(f.dir)[4], ship);
    const std::string log = f.dir.read(kLogFile);
    EXPECT_NE(log.find("\r\n03-05 09:07 Conquered the planet Venusian Outpost"), std::string::npos);
}

TEST_F(Landing, AnInvaderDestroyedByTheLastUnitGetsThePlanetButNoMenu) {
    u.planets[12].fighters = 8;
    me().fighters = 4;
    me().holds = 10;  // 4 fighters, then 3 blows of 3 holds, and the 8th fighter destroys it
    // The defenders are used up by the same blow that destroys the ship: 4 + 3 + 1 = 8. The planet
    // changes hands, but a ship in sector 0 must not get a menu, so the ? stays unread.
    EXPECT_EQ(land("Y?"), After::LoopTop);
    EXPECT_EQ(f.takeOutput().find("Planet command?"), std::string::npos);
    EXPECT_EQ(f.platform.line.input.size(), 1u);
    EXPECT_EQ(test::loadPlanets(f.dir)[12].owner, 4);
    EXPECT_EQ(test::loadPlayers(f.dir)[4].sector, 0);
}

TEST_F(Landing, AShipDestroyedInTheWorldsTurnDoesNotLand) {
    // The planet is the player's own, so without the drone the landing would show it at once, with
    // no question. That makes the missing table a real sign of the stopped landing.
    u.planets[12].owner = 4;
    me().turns = 7;  // the world takes its step before this turn
    me().fighters = 2500;
    PlayerRecord drone = makePlayer("", "Drone", 125);
    drone.fighters = 60000;
    drone.ore = 9;          // somebody else's
    drone.equipment = 123;  // guarding its sector
    u.players.push_back(drone);
    u.save(f.dir);
    f.open();
    f.playAs(4);
    f.platform.line.hangUpWhenDrained = false;
    // The drone was pushed after the player's record 4 and so is number 5.
    f.door->world.droneList = {5};
    EXPECT_EQ(landCommand(*f.door), After::LoopTop);
    EXPECT_EQ(f.takeOutput().find("Product"), std::string::npos);  // no planet shown
    EXPECT_EQ(test::loadPlayers(f.dir)[4].sector, 0);
}

TEST_F(Landing, AConquestCanMakeThePlayerDominant) {
    // Five planets are the player's beforehand and Pluto is the sixth, the one that reaches the
    // 60% of the message.
    for (int p : {1, 5, 6, 7, 8}) u.planets[p].owner = 4;
    u.planets[9].owner = 3;  // Pluto, in sector 95
    u.planets[9].fighters = 20;
    me().sector = 95;
    me().fighters = 100;
    EXPECT_EQ(land("YL"), After::LoopTop);
    std::string out = f.takeOutput();
    EXPECT_NE(out.find("\r\n" + esc(20) + "Ace now has 60% or more of the planets conquered!\r\n" +
                       esc(2) + "\r\nPlanet: Pluto"),
              std::string::npos)
        << test::visible(out);  // announced, then the menu of the conquered planet
    // The dominant player is worked out again on the conquest itself, so the open door knows it at
    // once and not only after the next start.
    EXPECT_EQ(f.door->world.dominantPlayer, 4);
    EXPECT_EQ(test::loadPlanets(f.dir)[9].owner, 4);
}

}  // namespace
}  // namespace vex
