// The factions at start-up: patrols created, found and revived, arming for war, drones listed,
// and the size of a fighter drop.
#include "door/world/factions.h"

#include <gtest/gtest.h>

#include "common/file_names.h"
#include "tests/support/ansi_literals.h"
#include "tests/support/door_fixture.h"

namespace vex {
namespace {

using test::DoorFixture;
using test::Universe;

// Checks the computer-run ships, which live in the player file beside the human players, and the
// fighter drop size worked out from the humans. The muster finds, makes or revives one patrol per
// faction and leaves their record numbers in the world's patrol slots; arming for war then uses
// those slots to strengthen a patrol whose home planet was conquered. The tests append records to
// the basic universe, whose own records are 0 to 3, so the first one appended is number 4. The two
// builders below give the expected records, and results are read back from disk.
PlayerRecord patrol(const char* alias, uint16_t faction, uint16_t sector) {
    PlayerRecord p;
    p.alias.assign(alias);
    p.sector = sector;
    p.fighters = 750;
    p.mines = 20;
    // In a patrol's record the ore field holds its faction number, not cargo.
    p.ore = faction;
    return p;
}

// A drone is told by its alias. Its ore field holds the owner's number and its equipment field the
// guard setting, so neither is cargo.
PlayerRecord drone(uint16_t owner, uint16_t sector, uint16_t equipment = 0) {
    PlayerRecord d;
    d.alias.assign(kDroneAlias);
    d.sector = sector;
    d.fighters = 5000;
    d.mines = 10;
    d.ore = owner;
    d.equipment = equipment;
    return d;
}

// Earth lies in sector 1, Venus in 25 and Mars in 45 of the basic universe.
const PlayerRecord kFederationPatrol = patrol("A Federation Patrol", 1, 1);
const PlayerRecord kVenusianPatrol = patrol("A Venusian Patrol", 2, 25);
const PlayerRecord kMartianPatrol = patrol("A Martian Patrol", 3, 45);

TEST(MusterPatrols, FirstStartUpOfANewUniverseMakesThePatrols4To6AndTheFirstCaller7) {
    DoorFixture fx;
    Universe u = Universe::basic();
    u.save(fx.dir);
    fx.platform.line.hangUpWhenDrained = false;
    fx.type("Bob\rY");  // the new player's alias, confirmed
    fx.runSession(test::dropFileText("First", "Caller"));

    std::vector<PlayerRecord> players = test::loadPlayers(fx.dir);
    // Eight records: 0 to 3 from the universe, 4 to 6 the patrols and 7 the caller. The caller
    // gets 7 because the muster has already added the patrols.
    ASSERT_EQ(fx.dir.read(kPlayerFile).size(), 8 * PlayerRecord::kSize);
    EXPECT_EQ(players[7].realName.text(), "First Caller");
    EXPECT_EQ(players[7].alias.text(), "Bob");
    EXPECT_EQ(players[0], u.players[0]);
    EXPECT_EQ(players[1].lastPlayed, 0x0305);  // the day's maintenance ran after the muster
    EXPECT_EQ(players[2], u.players[2]);
    EXPECT_EQ(players[3], u.players[3]);
    EXPECT_EQ(players[4], kFederationPatrol);
    EXPECT_EQ(players[5], kVenusianPatrol);
    EXPECT_EQ(players[6], kMartianPatrol);
}

TEST(MusterPatrols, WithRecords4To200TakenThePatrolsGoTo201EveryStartUp) {
    DoorFixture fx;
    Universe u = Universe::basic();
    // These 197 players fill records 4 to 200, so the next record appended is 201.
    for (int n = 4; n <= 200; ++n)
        u.players.push_back(test::makePlayer("Player " + std::to_string(n), "P", 7));
    u.save(fx.dir);
    fx.open();
    musterPatrols(*fx.door);
    EXPECT_EQ(fx.door->world.patrolSlots, (std::array<uint16_t, 3>{201, 202, 203}));
    std::vector<PlayerRecord> players = test::loadPlayers(fx.dir);
    ASSERT_EQ(players.size(), 204u);
    EXPECT_EQ(players[201], kFederationPatrol);
    EXPECT_EQ(players[203], kMartianPatrol);

    // The muster does not look past 200, so it makes them again in the same places.
    u.players = players;
    // The saved patrol is altered so that making it again shows: fighters must go from 3 back to
    // 750 and the sector from 77 back to 1.
    u.players[201].fighters = 3;
    u.players[201].sector = 77;
    u.save(fx.dir);
    fx.open();
    musterPatrols(*fx.door);
    EXPECT_EQ(fx.door->world.patrolSlots, (std::array<uint16_t, 3>{201, 202, 203}));
    players = test::loadPlayers(fx.dir);
    // Still 204 records: the patrols are written over the old ones, not appended a second time.
    ASSERT_EQ(players.size(), 204u);
    EXPECT_EQ(players[201], kFederationPatrol);
}

TEST(MusterPatrols, FindsThePatrolsAndRevivesDestroyedPatrolsAndDrones) {
    DoorFixture fx;
    Universe u = Universe::basic();
    PlayerRecord fed = kFederationPatrol;
    fed.sector = 90;
    fed.fighters = 12;
    // Sector 0 marks a ship out of play. The odd 44 turns show whether a revival keeps the fields
    // it has no reason to touch.
    PlayerRecord venusian = kVenusianPatrol;
    venusian.sector = 0;
    venusian.fighters = 0;
    venusian.turns = 44;
    PlayerRecord human = test::makePlayer("Dead Player", "Dead", 0);
    PlayerRecord guard = drone(7, 0, kGuardDrone);
    guard.fighters = 0;
    // The order fixes the numbers: human 4, Federation 5, Venusian 6, Martian 7 and drone 8, hence
    // the slots 5, 6 and 7.
    u.players.insert(u.players.end(), {human, fed, venusian, kMartianPatrol, guard});
    u.save(fx.dir);
    fx.open();
    musterPatrols(*fx.door);

    EXPECT_EQ(fx.door->world.patrolSlots, (std::array<uint16_t, 3>{5, 6, 7}));
    std::vector<PlayerRecord> players = test::loadPlayers(fx.dir);
    ASSERT_EQ(players.size(), 9u);
    EXPECT_EQ(players[4], human);  // a human player stays out of play
    EXPECT_EQ(players[5], fed);    // a patrol in play is left as it is
    // A revived patrol keeps its record and returns to its home sector with 3500 fighters and 100
    // mines, more than the 750 and 20 of a newly made one.
    PlayerRecord revived = venusian;
    revived.sector = 25;
    revived.fighters = 3500;
    revived.mines = 100;
    EXPECT_EQ(players[6], revived);
    // A drone comes back in the Martians' home sector, its owner and guard setting unchanged.
    PlayerRecord revivedGuard = guard;
    revivedGuard.sector = 45;
    revivedGuard.fighters = 3500;
    revivedGuard.mines = 100;
    EXPECT_EQ(players[8], revivedGuard);
}

// Puts the patrols in records 4 to 6 and the caller in record 7. A test must change the universe
// or the slots before it calls run(), since run() saves the universe and then arms at once.
class ArmForWar : public ::testing::Test {
  protected:
    void SetUp() override {
        u.players.insert(u.players.end(), {kFederationPatrol, kVenusianPatrol, kMartianPatrol,
                                           test::makePlayer("Some One", "Someone", 30)});
        fx.platform.line.hangUpWhenDrained = false;
    }
    void run() {
        u.save(fx.dir);
        fx.open();
        // The slots are set by hand after the door is open, so these tests don't depend on the
        // muster.
        fx.door->world.patrolSlots = slots;
        fx.playAs(7);
        // Drops what was printed so far, leaving only the output of armForWar for the test to
        // read.
        fx.takeOutput();
        armForWar(*fx.door);
    }
    Universe u = Universe::basic();
    DoorFixture fx;
    // Record numbers in faction order: Federation, Venusians, Martians. A 0 means that the faction
    // has no patrol.
    std::array<uint16_t, 3> slots{4, 5, 6};
};

TEST_F(ArmForWar, HomePlanetsHeldByTheirFactionsNeedNothing) {
    run();
    // The colour is set even when no faction has anything to announce.
    EXPECT_EQ(fx.takeOutput(), test::esc(20));
    EXPECT_EQ(test::loadPlanets(fx.dir), u.planets);
    EXPECT_EQ(test::loadPlayers(fx.dir), u.players);
}

TEST_F(ArmForWar, UnownedHomeIsReclaimedAndAConqueredOneArmsThePatrol) {
    u.planets[2].owner = 0;  // Venus lost
    u.planets[2].fighters = 3;
    u.planets[2].ore = 77;
    u.planets[3].owner = 7;  // Earth conquered by a player
    run();

    // The notices follow the planet numbers, Venus (2) before Earth (3), and not the faction
    // numbers.
    EXPECT_EQ(fx.takeOutput(), test::esc(20) + "The Venusians are arming for war!\r\n\r\n" +
                                   "The Federation is arming for war!\r\n\r\n");
    std::vector<PlanetRecord> planets = test::loadPlanets(fx.dir);
    // The garrison is set to 1000 fighters and 50 mines whatever was left there, so the 3 fighters
    // don't add to it, while the 77 ore stays.
    PlanetRecord venus = u.planets[2];
    venus.owner = 2;
    venus.fighters = 1000;
    venus.mines = 50;
    EXPECT_EQ(planets[2], venus);
    EXPECT_EQ(planets[3], u.planets[3]);  // still the player's
    std::vector<PlayerRecord> players = test::loadPlayers(fx.dir);
    PlayerRecord armed = kFederationPatrol;
    armed.fighters = 10000;
    EXPECT_EQ(players[4], armed);
    EXPECT_EQ(players[5], kVenusianPatrol);
    EXPECT_EQ(players[6], kMartianPatrol);
    // The caller's surroundings are left as they were.
    EXPECT_EQ(fx.door->here.ship, u.players[7]);
}

TEST_F(ArmForWar, FactionWithoutAPatrolOnlyAnnouncesIt) {
    // A home held by another faction counts as conquered, just as one held by a player does.
    u.planets[4].owner = 2;  // Mars taken by the Venusians
    slots = {4, 5, 0};
    run();
    EXPECT_EQ(fx.takeOutput(), test::esc(20) + "The Martians are arming for war!\r\n\r\n");
    EXPECT_EQ(test::loadPlanets(fx.dir), u.planets);
    // Record 0 is part of this comparison, so treating the empty slot as a record number and
    // arming that record would fail.
    EXPECT_EQ(test::loadPlayers(fx.dir), u.players);
}

TEST(ListDrones, TakesTheDronesInPlayInRecordOrder) {
    DoorFixture fx;
    Universe u = Universe::basic();
    u.players.insert(u.players.end(), {kFederationPatrol, kVenusianPatrol, kMartianPatrol,
                                       test::makePlayer("Some One", "Someone", 30), drone(7, 30),
                                       drone(7, 0), drone(7, 31, kGuardDrone), drone(12, 90)});
    u.save(fx.dir);
    fx.open();
    // A leftover entry: the list must be built afresh, not added to.
    fx.door->world.droneList = {99};
    listDrones(*fx.door);
    // The drones are records 8 to 11. Number 9 is in sector 0 and so left out; guard drones and
    // those of other owners count.
    EXPECT_EQ(fx.door->world.droneList, (std::vector<uint16_t>{8, 10, 11}));
}

TEST(DropSize, HalvingAverageOfThePlayersFightersThenAQuarter) {
    struct Case {
        std::vector<uint16_t> fighters;
        uint16_t dropSize;
    };
    // The average starts at 20 and becomes (average + fighters) / 2 for each record, rounded down,
    // and the drop is a quarter of the result. For 100 then 0 that is 60, 30 and 7; for 0 then 100
    // it is 10, 55 and 13. The sum is kept to 16 bits, so 20 + 65530 gives 14, then 7, then 1.
    const Case cases[] = {
        {{}, 5},
        {{1000}, 127},
        {{100, 0}, 7},  // each later record weighs twice the one before it
        {{0, 100}, 13},
        {{0, 0, 0}, 10},  // a quarter of 2 is 0, which becomes 10
        {{65530}, 1},     // 20 + 65530 wraps to 14 in 16 bits
        {{65535, 65535}, 1},
        {{30000, 30000, 30000}, 6563},
    };
    for (const Case& c : cases) EXPECT_EQ(dropSizeOf(c.fighters), c.dropSize);
}

TEST(DropSize, CountsEveryHumanPlayerAndNoComputerShip) {
    DoorFixture fx;
    Universe u = Universe::basic();
    // A player out of play still counts, so these 1000 fighters must enter the average.
    PlayerRecord dead = test::makePlayer("Dead Player", "Dead", 0);
    dead.fighters = 1000;
    PlayerRecord me = test::makePlayer("Some One", "Someone", 30);
    me.fighters = 0;
    u.players.insert(u.players.end(), {kFederationPatrol, dead, drone(6, 30), me});
    u.save(fx.dir);
    fx.open();
    fx.playAs(7);
    computeDropSize(*fx.door);
    // A quarter of 255 is 63. The caller's 0 fighters still halve the average, while the patrol's
    // 750 and the drone's 5000 leave it alone.
    EXPECT_EQ(fx.door->world.dropSize, 63);  // (20 + 1000) / 2 = 510, (510 + 0) / 2 = 255
    // Going through the other players' records must not leave one of them in place of the caller's
    // ship.
    EXPECT_EQ(fx.door->here.ship, me);
}

}  // namespace
}  // namespace vex
