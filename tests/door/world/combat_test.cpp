// Encounters on a real game directory: what the caller sees, the records and the log they leave,
// and the release of a destroyed player's holdings.
#include "door/world/combat.h"

#include <gtest/gtest.h>

#include "common/file_names.h"
#include "tests/support/ansi_literals.h"
#include "tests/support/caller_test.h"
#include "tests/support/door_fixture.h"

namespace vex {
namespace {

using test::loadPlanets;
using test::loadPlayers;
using test::loadPorts;
using test::loadSectors;
using test::Universe;

// Runs encounter() and releaseHoldings() and compares the caller's output, the log and the records
// read back from disk. A test edits the records in memory through ann(), bob() and u, and then
// calls start(), after which the door is there to act on. The expected state is a copy of those
// same records with just the intended changes made, so a change to another field of a compared
// record fails too.
std::string C(unsigned n) {
    return test::esc(n);
}

constexpr uint16_t kAnn = 4;  // the caller
constexpr uint16_t kBob = 5;

class CombatTest : public test::CallerTest {
  protected:
    // The order must match kAnn and kBob, which are used as record numbers for these players. The
    // second argument is the sector, so Ann, the caller, is in 55 and Bob in 60.
    CombatTest() {
        addPlayer("Ann", 55);
        addPlayer("Bob", 60);
    }
    PlayerRecord& ann() { return player(kAnn); }
    PlayerRecord& bob() { return player(kBob); }
};

TEST_F(CombatTest, TheCallerSurvivesAndKeepsTheLosses) {
    ann().fighters = 27;
    ann().holds = 20;
    ann().mines = 3;
    start();
    // The call sends 1 mine and 2 fighters. Of Ann's 20 holds the mine takes 11 and the fighters 3
    // each, so 20 - 11 - 6 = 3 remain and she survives. Her own 3 mines are reported back but stay
    // in her record.
    EncounterResult r = encounter(*fx.door, 1, 2, kAnn);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.minesLeft, 0);
    EXPECT_EQ(r.fightersLeft, 0);
    EXPECT_EQ(r.victimMines, 3);
    EXPECT_EQ(fx.takeOutput(), C(12) + "\r\nYOU'RE UNDER ATTACK!" +
                                   "\r\nMines are exploding all around you!" +
                                   "\r\nYou're being attacked by fighters!");
    PlayerRecord expected = ann();
    expected.fighters = 0;
    expected.holds = 3;  // the mine takes 11, each fighter 3
    EXPECT_EQ(loadPlayers(fx.dir)[kAnn], expected);
    EXPECT_EQ(log(), "\r\n03-05 09:07 Ann was attacked!");
}

TEST_F(CombatTest, ADestroyedVictimLeavesPlayWithItsEarlierRecord) {
    bob().fighters = 4;
    bob().holds = 10;
    bob().mines = 2;
    u.sectors[61].owner = kBob;
    start();
    const PlanetRecord callersPlanet = fx.door->here.planet;
    // Makes sure there is a real planet to compare, since the check at the end would mean little
    // if both sides were blank.
    ASSERT_EQ(callersPlanet.name.text(), "Jupiter");

    EncounterResult r = encounter(*fx.door, 0, 10, kBob);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.minesLeft, 0);
    EXPECT_EQ(r.fightersLeft, 2);
    EXPECT_EQ(r.victimMines, 2);
    // Bob is not the caller, so Ann reads of a battle in his sector instead of the attack warning.
    EXPECT_EQ(fx.takeOutput(),
              C(20) + "\r\nThere's a battle in sector  60" + C(4) + "\r\nBob was destroyed!");
    PlayerRecord expected = bob();
    // Sector 0 marks a ship out of play. The losses of a lost fight are not saved, so this is the
    // one field that differs.
    expected.sector = 0;  // fighters and holds as before the fight
    EXPECT_EQ(loadPlayers(fx.dir)[kBob], expected);
    EXPECT_EQ(loadSectors(fx.dir)[61].owner, 0);
    EXPECT_EQ(log(), "\r\n03-05 09:07 Bob was attacked!\r\n03-05 09:07 Bob was destroyed!");
    // The caller's surroundings are left as they were.
    EXPECT_EQ(fx.door->here.sector, u.sectors[55]);
    EXPECT_EQ(fx.door->here.planet, callersPlanet);
}

TEST_F(CombatTest, AFailureBeforeTheFightSpendsNothing) {
    struct Case {
        const char* what;
        uint16_t victim;
        std::string output;
    };
    bob().sector = 0;
    // In the last case the warning is already printed when the encounter fails, because the victim
    // is the caller; the other three print nothing. All four hand back the 3 mines and 7 fighters
    // unspent.
    const Case cases[] = {
        {"a faction never fights as a ship", kMartians, ""},
        {"a ship out of play", kBob, ""},
        {"no such record", 9, ""},
        {"the caller already destroyed", kAnn, C(12) + "\r\nYOU'RE UNDER ATTACK!"},
    };
    ann().sector = 0;
    start();
    // Taken after start() and compared as raw bytes, so any rewrite of the player file with other
    // content would show.
    const std::string players = fx.dir.read(kPlayerFile);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EncounterResult r = encounter(*fx.door, 3, 7, c.victim);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.minesLeft, 3);
        EXPECT_EQ(r.fightersLeft, 7);
        EXPECT_EQ(r.victimMines, 0);
        EXPECT_EQ(fx.takeOutput(), c.output);
        EXPECT_EQ(fx.dir.read(kPlayerFile), players);
        EXPECT_EQ(log(), "");
    }
}

TEST_F(CombatTest, ReleaseStripsOnlyTheDestroyedPlayersHoldings) {
    constexpr uint16_t other = 9;
    u.sectors[61].owner = kBob;
    // This sector mixes owners: Bob's 30 fighters stand beside mines that belong to another.
    // Sector 63 is the reverse, with his mines beside the Federation's fighters. Fighters, mines
    // and the sector itself have separate owners, and each must be released on its own.
    u.sectors[62] = {{63, 61, 72}, 0, 0, 30, kBob, 4, other, other};
    u.sectors[63].fighters = 8;
    u.sectors[63].fightersOwner = kFederation;
    u.sectors[63].mines = 7;
    u.sectors[63].minesOwner = kBob;
    u.sectors[70].owner = kAnn;
    // The values 1 to 11 all differ, so a field cleared or kept by mistake shows in the
    // comparison. The stock, fighters, mines and credits go to 0, while the daily figures 4, 5, 6,
    // 8 and 10 stay.
    PlanetRecord& mine = u.planets[6];
    mine.owner = kBob;
    mine.ore = 1;
    mine.organics = 2;
    mine.equipment = 3;
    mine.oreDaily = 4;
    mine.organicsDaily = 5;
    mine.equipmentDaily = 6;
    mine.fighters = 7;
    mine.fightersDaily = 8;
    mine.mines = 9;
    mine.minesDaily = 10;
    mine.credits = 11;
    u.planets[7].owner = other;
    u.planets[7].credits = 50;
    u.ports[2].owner = kBob;
    u.ports[2].credits = 300;
    u.ports[3].owner = other;
    start();

    releaseHoldings(*fx.door, kBob);
    EXPECT_EQ(fx.takeOutput(), "\r\nBob was destroyed!");
    // Sector 70, planet 7 and port 3 have other owners and must come through unchanged, and so
    // must every player record, Bob's included.
    Universe expected = u;
    expected.sectors[61].owner = 0;
    expected.sectors[62].fighters = 0;
    expected.sectors[62].fightersOwner = 0;
    expected.sectors[63].mines = 0;
    expected.sectors[63].minesOwner = 0;
    PlanetRecord& stripped = expected.planets[6];
    stripped.owner = stripped.ore = stripped.organics = stripped.equipment = 0;
    stripped.fighters = stripped.mines = stripped.credits = 0;
    expected.ports[2].owner = 0;  // stock and credits stay
    EXPECT_EQ(loadSectors(fx.dir), expected.sectors);
    EXPECT_EQ(loadPlanets(fx.dir), expected.planets);
    EXPECT_EQ(loadPorts(fx.dir), expected.ports);
    EXPECT_EQ(loadPlayers(fx.dir), expected.players);

    // The caller's own release is not announced.
    releaseHoldings(*fx.door, kAnn);
    EXPECT_EQ(fx.takeOutput(), "");
    EXPECT_EQ(loadSectors(fx.dir)[70].owner, 0);
}

}  // namespace
}  // namespace vex
