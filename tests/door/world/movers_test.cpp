// The world turn: the ways patrols and drones take, the forces that meet them, fighter drops and
// the ships they attack.
#include "door/world/movers.h"

#include <gtest/gtest.h>

#include "common/file_names.h"
#include "door/data/daily_flags.h"
#include "door/world/factions.h"
#include "tests/support/ansi_literals.h"
#include "tests/support/door_fixture.h"

namespace vex {
namespace {

using test::DoorFixture;
using test::Universe;

// Builds a computer-run ship the way the player file stores one: patrols and drones are ordinary
// player records with a few fields put to other uses. Such a ship starts with 10 mines. Its turns
// field is left alone, so at first it has no sector it came from.
PlayerRecord mover(const char* alias, uint16_t owner, uint16_t sector, uint16_t fighters,
                   uint16_t equipment = 0) {
    PlayerRecord m;
    m.alias.assign(alias);
    m.sector = sector;
    m.fighters = fighters;
    m.mines = 10;
    // A mover keeps its owner's player number in the ore field. Factions are 1 to 3 and players
    // start at 4, so a patrol made with 1 belongs to the Federation and a drone made with 4 to the
    // caller.
    m.ore = owner;
    m.equipment = equipment;
    return m;
}

// The three warps are tried in order. A candidate must be non-zero and differ from both other
// arguments; if none fits, the third slot is returned unchecked, even when it is 0. With warps 11,
// 22, 33, last destination 22 and origin 11, only 33 is left. Zero for both arguments excludes no
// real sector, so the first warp wins.
TEST(MoverWarp, ChoosesTheFirstWarpThatIsNeitherTheLastDestinationNorTheWayBack) {
    struct Case {
        std::array<uint16_t, 3> warps;
        uint16_t lastDestination, cameFrom, chosen;
    };
    const uint16_t A = 11, B = 22, C = 33;
    const Case cases[] = {
        {{A, B, C}, B, A, C}, {{A, B, C}, C, A, B},
        {{A, B, B}, B, A, B},  // nothing qualifies: the third warp all the same
        {{A, B, C}, 0, 0, A}, {{A, B, C}, A, B, C},
        {{A, A, A}, A, A, A}, {{0, B, C}, 9, 9, B},  // an empty slot leads nowhere
        {{A, B, 0}, A, B, 0},                        // and is no way out either
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseWarp(c.warps, c.lastDestination, c.cameFrom), c.chosen)
            << c.warps[0] << "," << c.warps[1] << "," << c.warps[2] << " last " << c.lastDestination
            << " from " << c.cameFrom;
    }
}

// Mines and fighters are judged separately, each by its own owner number. They attack only if that
// owner is a player, so 4 or above, and is not the mover's owner. Forces of owner 0 or of factions
// 1 to 3 stay passive, even towards another faction's mover. In the case with mines of 9 and
// fighters of 1 against a drone of 7, the 5 mines attack and the 40 fighters count as 0.
TEST(MoverForces, OnlyPlayersOtherThanTheMoversOwnerAttackIt) {
    struct Case {
        const char* name;
        uint16_t mines, minesOwner, fighters, fightersOwner, moverOwner;
        uint16_t attackingMines, attackingFighters;
    };
    const Case cases[] = {
        {"another player's forces", 5, 9, 40, 12, 7, 5, 40},
        {"the owner's own forces", 5, 7, 40, 7, 7, 0, 0},
        {"a patrol meets a player's", 5, 9, 40, 9, 2, 5, 40},
        {"faction forces", 5, 1, 40, 3, 7, 0, 0},
        {"a patrol meets its own faction's", 5, 2, 40, 2, 2, 0, 0},
        {"nobody's mines", 5, 0, 0, 0, 7, 0, 0},
        {"each kind judged alone", 5, 9, 40, 1, 7, 5, 0},
        {"owner without forces", 0, 9, 0, 9, 7, 0, 0},
    };
    for (const Case& c : cases) {
        SectorRecord s;
        s.mines = c.mines;
        s.minesOwner = c.minesOwner;
        s.fighters = c.fighters;
        s.fightersOwner = c.fightersOwner;
        s.owner = 9;  // the sector's owner plays no part
        HostileForces f = forcesAgainstMover(s, c.moverOwner);
        EXPECT_EQ(f.mines, c.attackingMines) << c.name;
        EXPECT_EQ(f.fighters, c.attackingFighters) << c.name;
    }
}

// Player 4 is the caller, in sector 1 unless a test moves it.
class WorldTurn : public ::testing::Test {
  protected:
    void SetUp() override {
        PlayerRecord me = test::makePlayer("Test Caller", "Caller", 1);
        // A drone spares a ship whose ore equals the drone's owner number, so the caller carries
        // none and can be attacked by its own drone.
        me.ore = 0;
        u.players.push_back(me);
        // No keys are typed in these tests, so the line has to stay up without input.
        fx.platform.line.hangUpWhenDrained = false;
    }
    // Tests change u, slots and drones first and call this afterwards; later changes to them do
    // not reach the door. The files must be saved before the door opens on them, and the world
    // fields are set on the opened door. The last step throws away what was printed so far, so
    // that the next takeOutput() holds only what the tested call wrote. It may be called again
    // within a test to start over from u.
    void open() {
        u.save(fx.dir);
        fx.open();
        fx.door->world.patrolSlots = slots;
        fx.door->world.droneList = drones;
        fx.door->world.dropSize = 100;
        fx.playAs(4);
        fx.takeOutput();
    }
    // Looks the caller up afresh on each call, because a push_back on u.players can move the
    // records and leave a kept reference dangling.
    PlayerRecord& me() { return u.players[4]; }
    Universe u = Universe::basic();
    DoorFixture fx;
    std::array<uint16_t, 3> slots{};
    std::vector<uint16_t> drones;
};

TEST_F(WorldTurn, PatrolsThenDronesMoveAndTwoInOneSectorTakeDifferentWays) {
    // Sector 50 leads to 51, 49 and 60.
    u.players.push_back(mover("A Federation Patrol", 1, 50, 750));  // 5
    u.players.push_back(mover(kDroneAlias, 4, 50, 5000));           // 6
    u.players.push_back(mover(kDroneAlias, 4, 50, 5000, kGuardDrone));
    // Slots and the drone list hold player numbers; a slot of 0 is empty.
    slots = {5, 0, 0};
    drones = {6, 7};
    open();

    ASSERT_TRUE(worldTurn(*fx.door));
    std::vector<PlayerRecord> players = test::loadPlayers(fx.dir);
    // The patrol moves first, with no last destination yet, and takes warp 51. That becomes the
    // last destination, so the drone, tried next from the same sector, passes over 51 and takes
    // 49.
    EXPECT_EQ(players[5].sector, 51);
    // A mover's turns field holds the sector it has just left, which the next step uses as the way
    // back.
    EXPECT_EQ(players[5].turns, 50);
    EXPECT_EQ(players[6].sector, 49);
    EXPECT_EQ(players[6].turns, 50);
    EXPECT_EQ(players[7], u.players[7]);  // a guard drone never moves
    // The last destination is shared by all movers and carries over to the next world turn. The
    // guard drone, last in the list, left it as it was.
    EXPECT_EQ(fx.door->world.lastDestination, 49);

    // Neither goes back the way it came, nor where the other has just gone.
    ASSERT_TRUE(worldTurn(*fx.door));
    players = test::loadPlayers(fx.dir);
    EXPECT_EQ(players[5].sector, 52);
    EXPECT_EQ(players[6].sector, 48);
    EXPECT_EQ(players[6].turns, 49);
    EXPECT_EQ(fx.takeOutput(), "");
    // The turn reads and writes other ships' records, yet the caller's own ship and sector in
    // memory must come out unchanged.
    EXPECT_EQ(fx.door->here.ship, u.players[4]);
    EXPECT_EQ(fx.door->caller.currentSector, 1);
}

// A target needs at least 2500 fighters, must be in the attacker's sector, must not have bribed
// its way out and must not carry ore equal to the attacker's owner number. The attacker, if a
// patrol, needs at least 100 fighters itself. Relative strength does not matter: a patrol of 100
// goes for a ship with 25000. Owning the drone is no protection either.
TEST(MoverAttack, ShipsAMoverAttacks) {
    struct Case {
        const char* name;
        PlayerRecord attacker;
        uint16_t myFighters, myOre, mySector;
        bool bribed, attacked;
    };
    const PlayerRecord ownDrone = mover(kDroneAlias, 4, 30, 5000, kGuardDrone);
    const Case cases[] = {
        {"a drone attacks its own owner", ownDrone, 2500, 0, 30, false, true},
        {"2499 fighters are never attacked", ownDrone, 2499, 0, 30, false, false},
        {"a bribe keeps it away", ownDrone, 5000, 0, 30, true, false},
        {"ore cargo equal to the drone's owner", ownDrone, 5000, 4, 30, false, false},
        {"a ship in another sector", ownDrone, 5000, 0, 31, false, false},
        {"a patrol with 99 fighters attacks nobody", mover("A Venusian Patrol", 2, 30, 99), 25000,
         0, 30, false, false},
        {"a patrol with 100 fighters attacks", mover("A Venusian Patrol", 2, 30, 100), 25000, 0, 30,
         false, true},
    };
    // An attack rewrites the player file, so each case gets its own directory and door.
    for (const Case& c : cases) {
        DoorFixture fx;
        fx.platform.line.hangUpWhenDrained = false;
        Universe u = Universe::basic();
        PlayerRecord me = test::makePlayer("Test Caller", "Caller", c.mySector);
        me.fighters = c.myFighters;
        me.ore = c.myOre;
        u.players.insert(u.players.end(), {me, c.attacker});
        u.save(fx.dir);
        // A bribe is kept as a flag file for player 4 in the game directory, not in the player
        // record.
        if (c.bribed) fx.dir.write(flagFileName(4, 'B'), "");
        fx.open();
        fx.playAs(4);
        fx.takeOutput();

        PlayerRecord a = fx.door->records.readPlayer(5).value();
        moverAttack(*fx.door, 5, a, 30);
        const std::string out = fx.takeOutput();
        if (c.attacked) {
            // Only the start of the output is compared, since the course of the battle follows the
            // notice.
            const std::string notice =
                test::esc(12) + "\r\n" + c.attacker.alias.text() + " is attacking you!\r\n";
            EXPECT_EQ(out.substr(0, notice.size()), notice) << c.name;
        } else {
            EXPECT_EQ(out, "") << c.name;
            // A mover that declines must leave every player record as it was, itself included.
            EXPECT_EQ(test::loadPlayers(fx.dir), u.players) << c.name;
        }
    }
}

// The same step is played twice. Without mines the drone enters 51 and attacks the caller, whose
// 3000 fighters are above the limit of 2500. With 5 mines of player 4 waiting there, the drone of
// player 5 has to deal with them first and its attack on the ship is skipped.
TEST_F(WorldTurn, MoverThatMetForcesAttacksNobodyInThatStep) {
    // The caller waits in sector 51 with a strong ship; a drone of player 5 comes from 50.
    me().sector = 51;
    me().fighters = 3000;
    u.players.push_back(test::makePlayer("Other Player", "Other", 100));  // 5
    u.players.push_back(mover(kDroneAlias, 5, 50, 5000));                 // 6
    drones = {6};
    for (bool mined : {false, true}) {
        if (mined) {
            u.sectors[51].mines = 5;
            u.sectors[51].minesOwner = 4;
        }
        // Saves u again, which puts the drone back in sector 50 and undoes the first pass's
        // battle.
        open();
        worldTurn(*fx.door);
        EXPECT_EQ(test::loadPlayers(fx.dir)[6].sector, 51);
        const std::string attack =
            test::esc(12) + "\r\nPerimeter Defense Drone is attacking you!\r\n";
        // In the mined pass the expected text is empty, and a prefix is empty only if nothing at
        // all was printed.
        EXPECT_EQ(fx.takeOutput().substr(0, attack.size()), mined ? "" : attack) << mined;
    }
}

TEST_F(WorldTurn, ForcesThatAttackAMoverKeepWhatIsLeftOfThem) {
    // A drone of player 5 comes from 50 into 51, where the caller's mines and the Federation's
    // fighters wait; the caller watches from sector 1.
    u.players.push_back(test::makePlayer("Other Player", "Other", 100));  // 5
    u.players.push_back(mover(kDroneAlias, 5, 50, 5000));                 // 6
    u.sectors[51].mines = 5;
    u.sectors[51].minesOwner = 4;
    u.sectors[51].fighters = 40;
    u.sectors[51].fightersOwner = 1;
    drones = {6};
    open();
    worldTurn(*fx.door);

    EXPECT_EQ(fx.takeOutput(), test::esc(20) + "\r\nThere's a battle in sector  51" + test::esc(4));
    SectorRecord s = test::loadSectors(fx.dir)[51];
    // The mines are used up, but their owner number stays in the record beside a count of 0. Code
    // that asks who holds the mines has to look at the count too.
    EXPECT_EQ(s.mines, 0);
    EXPECT_EQ(s.minesOwner, 4);
    EXPECT_EQ(s.fighters, 40);  // the Federation's fighters did not attack
    EXPECT_EQ(s.fightersOwner, 1);
    PlayerRecord d = test::loadPlayers(fx.dir)[6];
    EXPECT_EQ(d.sector, 51);
    // Each mine destroys 28 fighters, so 5 mines cost 140 and leave 4860.
    EXPECT_EQ(d.fighters, 5000 - 5 * 28);
    EXPECT_EQ(fx.dir.read(kLogFile), "\r\n03-05 09:07 Perimeter Defense Drone was attacked!");
}

// A guard drone stays where it is but still attacks ships in its sector, here the player who owns
// it. The destroyed ship's mines then strike the drone, although both belong to player 4.
TEST_F(WorldTurn, GuardDroneDestroysItsOwnOwnerAndTakesTheMinesStrikingBack) {
    me().sector = 30;
    me().fighters = 2500;
    me().holds = 10;
    me().mines = 1;
    u.players.push_back(mover(kDroneAlias, 4, 30, 5000, kGuardDrone));  // 5
    drones = {5};
    open();
    worldTurn(*fx.door);

    EXPECT_EQ(fx.takeOutput(), test::esc(12) + "\r\nPerimeter Defense Drone is attacking you!\r\n" +
                                   test::esc(12) + "\r\nYOU'RE UNDER ATTACK!" +
                                   "\r\nYou're being attacked by fighters!");
    std::vector<PlayerRecord> players = test::loadPlayers(fx.dir);
    // Destruction shows in the record only as sector 0. Fighters, holds and mines keep their old
    // numbers, so they say nothing about whether a ship is in play.
    PlayerRecord dead = me();
    dead.sector = 0;
    EXPECT_EQ(players[4], dead);
    // 2500 fighters and 4 more for the 10 holds; then the owner's one mine takes 28.
    EXPECT_EQ(players[5].fighters, 5000 - 2504 - 28);
    EXPECT_EQ(players[5].sector, 30);
    EXPECT_EQ(fx.dir.read(kLogFile),
              "\r\n03-05 09:07 Caller was attacked!"
              "\r\n03-05 09:07 Caller was destroyed!"
              "\r\n03-05 09:07 Perimeter Defense Drone was attacked!");
}

// One attack per call: the search goes by player number and stops at the first suitable ship, so
// Second is untouched although it is just as strong. Fighters are lost one for one, 3000 against
// 1000 leaving 2000.
TEST_F(WorldTurn, MoverAttacksTheFirstStrongShipAndMeetsItsMines) {
    PlayerRecord first = test::makePlayer("First Player", "First", 30);
    first.fighters = 3000;
    first.mines = 3;
    PlayerRecord second = test::makePlayer("Second Player", "Second", 30);
    second.fighters = 3000;
    u.players.insert(u.players.end(), {first, second, mover("A Venusian Patrol", 2, 30, 1000)});
    open();
    PlayerRecord patrol = fx.door->records.readPlayer(7).value();
    moverAttack(*fx.door, 7, patrol, 30);

    std::vector<PlayerRecord> players = test::loadPlayers(fx.dir);
    EXPECT_EQ(players[5].fighters, 2000);
    EXPECT_EQ(players[6], second);
    // All its fighters spent on a ship that survived, the patrol has nothing against the mines.
    EXPECT_EQ(players[7].sector, 0);
    EXPECT_EQ(players[7].fighters, 0);
    EXPECT_EQ(fx.dir.read(kLogFile),
              "\r\n03-05 09:07 First was attacked!"
              "\r\n03-05 09:07 A Venusian Patrol was attacked!"
              "\r\n03-05 09:07 A Venusian Patrol was destroyed!");
}

// After moving, a drone leaves the drop size of 100 fighters behind when the low six bits of
// minute xor hundredths are 15, one value of 64. For 47 and 96 the xor is 79, and 79 less 64 is
// 15. The sector must have no owner and no forces, and the drone must keep at least one fighter:
// 101 will do, 100 will not.
TEST_F(WorldTurn, FighterDropInAnEmptySectorOneStepIn64) {
    struct Case {
        const char* name;
        uint8_t minute, hundredths;
        uint16_t droneFighters;
        uint16_t sectorOwner, federationMines;
        bool drops;
    };
    const Case cases[] = {
        {"minutes xor hundredths leave 15", 15, 0, 5000, 0, 0, true},
        {"14 xor 1", 14, 1, 5000, 0, 0, true},
        {"47 xor 96 leaves 79, 15 in the low six bits", 47, 96, 5000, 0, 0, true},
        {"any other time", 7, 0, 5000, 0, 0, false},
        {"no more fighters than the drop", 15, 0, 100, 0, 0, false},
        {"one more than the drop", 15, 0, 101, 0, 0, true},
        {"an owned sector", 15, 0, 5000, 9, 0, false},
        {"a sector with forces", 15, 0, 5000, 0, 5, false},
    };
    u.players.push_back(mover(kDroneAlias, 4, 50, 0));  // 5
    drones = {5};
    for (const Case& c : cases) {
        u.players[5].fighters = c.droneFighters;
        u.sectors[51].owner = c.sectorOwner;
        u.sectors[51].mines = c.federationMines;
        // Faction mines do not fight the drone, so this case shows that their mere presence
        // prevents the drop.
        u.sectors[51].minesOwner = c.federationMines ? 1 : 0;
        fx.platform.clockStub.reading.minute = c.minute;
        fx.platform.clockStub.reading.hundredths = c.hundredths;
        open();
        worldTurn(*fx.door);
        PlayerRecord d = test::loadPlayers(fx.dir)[5];
        SectorRecord s = test::loadSectors(fx.dir)[51];
        EXPECT_EQ(d.sector, 51) << c.name;
        EXPECT_EQ(d.fighters, c.drops ? c.droneFighters - 100 : c.droneFighters) << c.name;
        EXPECT_EQ(s.fighters, c.drops ? 100 : 0) << c.name;
        // The dropped fighters belong to the drone's owner, player 4, not to the drone's own
        // number 5.
        EXPECT_EQ(s.fightersOwner, c.drops ? 4 : 0) << c.name;
        // Leaving fighters does not claim the sector.
        EXPECT_EQ(s.owner, c.sectorOwner) << c.name;
    }
}

}  // namespace
}  // namespace vex
