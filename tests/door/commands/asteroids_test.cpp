// The O and # commands: building an asteroid, and selling one to the Federation.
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

// Owner, sector, credits and the daily figures keep the record's defaults; a test that depends on
// them sets them afterwards.
PlanetRecord asteroid(uint16_t ore, uint16_t organics, uint16_t equipment, uint16_t fighters,
                      uint16_t mines) {
    PlanetRecord a;
    a.name = TextField::padded("Rock");
    a.ore = ore;
    a.organics = organics;
    a.equipment = equipment;
    a.fighters = fighters;
    a.mines = mines;
    return a;
}

TEST(AsteroidSale, PaymentIs5000PlusGoodsAndForces) {
    // Each unit of goods, each fighter and each mine adds one credit to the 5000: 100 + 0 + 50 +
    // 1000 + 20 is 1170, giving 6170.
    EXPECT_EQ(asteroidPayment(asteroid(100, 0, 50, 1000, 20)), 6170u);
    EXPECT_EQ(asteroidPayment(asteroid(0, 0, 0, 0, 0)), 5000u);
    EXPECT_EQ(asteroidPayment(asteroid(5000, 5000, 5000, 25000, 500)), 45500u);
    // The sum passes 65535, so the payment has to be computed and returned wider than the 16-bit
    // fields it adds up.
    EXPECT_EQ(asteroidPayment(asteroid(65535, 65535, 0, 0, 0)), 136070u);  // no wrap
}

TEST(AsteroidSale, TheOutpostKeepsCreditsSectorAndTheNamesOldTail) {
    PlanetRecord a = asteroid(100, 0, 50, 1000, 20);
    a.name = TextField::padded("A long asteroid name, thirty chars");
    a.oreDaily = a.organicsDaily = a.equipmentDaily = a.fightersDaily = a.minesDaily = 7;
    a.owner = 9;
    a.sector = 42;
    a.credits = 300;
    // Fields not set below are expected at their defaults, so the goods, the fighters and the five
    // daily 7s must all be cleared by the sale.
    PlanetRecord expected;
    expected.name = a.name;
    expected.name.assign("Federation Outpost");
    expected.owner = 1;
    expected.mines = 500;
    expected.sector = 42;
    expected.credits = 300;
    makeFederationOutpost(a);
    EXPECT_EQ(a, expected);
    // Federation Outpost has 18 characters, so its NUL lands at 18 and byte 19 is the e of name in
    // the old text.
    EXPECT_EQ(a.name.bytes[18], 0);
    EXPECT_EQ(a.name.bytes[19], 'e');  // the old name goes on after the new one's NUL
}

class Asteroids : public ::testing::Test {
  protected:
    void SetUp() override {
        u = Universe::basic();
        // This name is longer than Ceres so that its tail can show up in the built record: after
        // Ceres and its NUL come the n and the blank of Martian Outpost.
        u.planets[13].name = TextField::padded("Martian Outpost");
        u.players.push_back(makePlayer("Test Caller", "Ace", 2));  // an empty sector
    }
    // Change the player before start(), which saves the universe; later changes to u alter what
    // the test expects, not the files.
    PlayerRecord& me() { return u.players[4]; }
    // The universe is saved before the door opens, so the door works on these records. With
    // keepLine false the line drops once the typed keys are used up.
    void start(std::string_view keys, bool keepLine = true) {
        u.save(f.dir);
        f.open();
        f.playAs(4);
        f.platform.line.hangUpWhenDrained = !keepLine;
        f.type(keys);
    }

    Universe u;
    DoorFixture f;
};

TEST_F(Asteroids, BuildingOneAppendsAsteroid14AndPointsTheSectorAtIt) {
    me().credits = 10000;
    // The keys accept the offer, give an empty name (which is asked for again), turn down Rock and
    // accept Ceres.
    start("Y\rRock\rNCeres\rY");
    EXPECT_EQ(buildAsteroidCommand(*f.door), After::LoopTop);
    const std::string ask = esc(3) + "\r\nWhat do you want to call it? " + esc(7);
    EXPECT_EQ(f.takeOutput(), esc(2) + "\r\nConstruct an asteroid here for 10000 credits? Y\r\n" +
                                  ask + "\r\n" + ask + "Rock\r\n" + esc(13) + "Rock" + esc(15) +
                                  " <-- Use this? N\r\n" + ask + "Ceres\r\n" + esc(13) + "Ceres" +
                                  esc(15) + " <-- Use this? Y\r\n");

    auto planets = test::loadPlanets(f.dir);
    ASSERT_EQ(planets.size(), 15u);
    PlanetRecord built;
    built.name = u.planets[13].name;  // the buffer last held planet 13
    built.name.assign("Ceres");
    built.owner = 4;
    built.sector = 2;
    EXPECT_EQ(planets[14], built);
    EXPECT_EQ(std::string(planets[14].name.bytes.begin(), planets[14].name.bytes.begin() + 8),
              std::string("Ceres\0n ", 8));
    EXPECT_EQ(test::loadSectors(f.dir)[2].planet, 14);
    PlayerRecord paid = me();
    paid.credits = 0;
    EXPECT_EQ(test::loadPlayers(f.dir)[4], paid);  // and no turn spent
    EXPECT_EQ(f.dir.read(kLogFile), "\r\n03-05 09:07 Ace bought an asteroid");
}

TEST_F(Asteroids, HangingUpWhileNamingLosesTheCredits) {
    // 12000 - 10000 leaves 2000: the price is gone from the player file although neither a planet
    // nor a sector link was written.
    me().credits = 12000;
    start("YRo", false);
    EXPECT_EQ(buildAsteroidCommand(*f.door), After::Prompt);
    EXPECT_EQ(test::loadPlayers(f.dir)[4].credits, 2000);
    EXPECT_EQ(test::loadPlanets(f.dir).size(), 14u);
    EXPECT_EQ(test::loadSectors(f.dir)[2].planet, 0);
}

TEST(AsteroidBuildRefusals, NothingIsBuiltOrPaid) {
    // 9999 is one credit short and 10000 just enough to be asked. The first case has plenty of
    // money, so its refusal comes from the occupied sector.
    struct Case {
        uint16_t sector, credits;
        const char* keys;
        std::string output;
    } const cases[] = {
        {15, 60000, "", esc(4) + "\r\nThere is already a planet or asteroid here!"},
        {2, 9999, "", esc(4) + "\r\nYou can't afford to buy it!"},
        {2, 10000, "N", esc(2) + "\r\nConstruct an asteroid here for 10000 credits? N\r\n"},
    };
    for (const Case& c : cases) {
        Universe u = Universe::basic();
        u.players.push_back(makePlayer("Test Caller", "Ace", c.sector));
        u.players[4].credits = c.credits;
        DoorFixture f;
        u.save(f.dir);
        f.open();
        f.playAs(4);
        // A hang-up also ends this command with Prompt, so the line stays up to make the result
        // the refusal's own.
        f.platform.line.hangUpWhenDrained = false;
        f.type(c.keys);
        EXPECT_EQ(buildAsteroidCommand(*f.door), After::Prompt) << c.sector << " " << c.credits;
        EXPECT_EQ(f.takeOutput(), c.output);
        EXPECT_EQ(test::loadPlayers(f.dir)[4], u.players[4]);
        EXPECT_EQ(test::loadPlanets(f.dir).size(), 14u);
    }
}

TEST_F(Asteroids, SellingOneTurnsItIntoAFederationOutpost) {
    PlanetRecord a = asteroid(100, 0, 50, 1000, 20);
    a.oreDaily = 10;
    a.fightersDaily = 3;
    a.owner = 4;
    a.sector = 2;
    a.credits = 300;
    u.planets.push_back(a);
    u.sectors[2].planet = 14;
    me().credits = 77;
    start("Y");
    EXPECT_EQ(sellAsteroidCommand(*f.door), After::LoopTop);
    EXPECT_EQ(f.takeOutput(), esc(20) + "\r\nAre you sure? " + esc(2) + "Y\r\n" + esc(18) +
                                  "\r\n* * * * * DONE * * * * *\r\n");
    // The expected record comes from makeFederationOutpost itself, which has its own
    // field-by-field test above. The credits are 77 + 6170 = 6247.
    PlanetRecord outpost = a;
    makeFederationOutpost(outpost);
    EXPECT_EQ(test::loadPlanets(f.dir)[14], outpost);
    EXPECT_EQ(test::loadPlayers(f.dir)[4].credits, 6247);
}

TEST_F(Asteroids, TheSaleIsCreditedUpTo65535) {
    PlanetRecord a = asteroid(100, 0, 50, 1000, 20);
    a.owner = 4;
    a.sector = 2;
    u.planets.push_back(a);
    u.sectors[2].planet = 14;
    // 65000 + 6170 would be 71170, more than the 16-bit field holds, so the balance stops at
    // 65535.
    me().credits = 65000;
    start("Y");
    sellAsteroidCommand(*f.door);
    EXPECT_EQ(test::loadPlayers(f.dir)[4].credits, 65535);
}

TEST(AsteroidSaleRefusals, OnlyTheOwnersAsteroidIsSold) {
    // Sector 15's planet without an owner is answered like an empty sector. Ownership is checked
    // before the question and the asteroid test after it: player 4's own planet in sector 15 is
    // refused only once Y is typed.
    struct Case {
        uint16_t sector;
        uint16_t planetOwner;  // of the planet in that sector
        const char* keys;
        After after;
        std::string output;
    } const cases[] = {
        {2, 0, "", After::LoopTop, esc(20) + "\r\nThere is no planet in this sector!"},
        {15, 0, "", After::LoopTop, esc(20) + "\r\nThere is no planet in this sector!"},
        {125, 2, "", After::Prompt, esc(20) + "\r\nIt doesn't belong to you!"},
        {15, 4, "Y", After::Prompt,
         esc(20) + "\r\nAre you sure? " + esc(2) + "Y\r\n" + esc(2) +
             "\r\nYou can only sell asteroids!"},
        {125, 4, "N", After::Prompt, esc(20) + "\r\nAre you sure? " + esc(2) + "N\r\n"},
    };
    for (const Case& c : cases) {
        Universe u = Universe::basic();
        u.players.push_back(makePlayer("Test Caller", "Ace", c.sector));
        // Planet number 0 means none, so entry 0 must not be given an owner.
        if (u.sectors[c.sector].planet != 0)
            u.planets[u.sectors[c.sector].planet].owner = c.planetOwner;
        DoorFixture f;
        u.save(f.dir);
        f.open();
        f.playAs(4);
        f.platform.line.hangUpWhenDrained = false;
        f.type(c.keys);
        EXPECT_EQ(sellAsteroidCommand(*f.door), c.after) << c.sector << " " << c.planetOwner;
        EXPECT_EQ(f.takeOutput(), c.output) << c.sector << " " << c.planetOwner;
        EXPECT_EQ(test::loadPlayers(f.dir)[4], u.players[4]);
        EXPECT_EQ(test::loadPlanets(f.dir), u.planets);
    }
}

}  // namespace
}  // namespace vex
