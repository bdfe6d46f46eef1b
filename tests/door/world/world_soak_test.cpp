// Many days of world turns, moves, drone purchases and start-ups on a generated universe: the
// record files stay whole and the map with its planet and port links stays intact.
#include <gtest/gtest.h>

#include <sstream>

#include "common/date_word.h"
#include "common/file_names.h"
#include "door/commands/commands.h"
#include "door/world/events.h"
#include "door/world/factions.h"
#include "door/world/maintenance.h"
#include "init/generator.h"
#include "tests/support/door_fixture.h"

namespace vex {
namespace {

using test::DoorFixture;
using test::Universe;

// A small fixed pseudo-random sequence, so that every run plays the same game.
struct Dice {
    uint32_t state = 12345;
    // Overflow of the 32-bit state is intended and well defined. The upper half is used because
    // the low bits of such a sequence repeat quickly. n must not be 0.
    uint32_t roll(uint32_t n) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % n;
    }
};

// Compares the files on disk, not the door's memory, with the starting universe. Its ASSERT lines
// leave only this function, so callers have to look at HasFailure() themselves.
void expectWholeUniverse(const DoorFixture& fx, const Universe& original, const char* when) {
    SCOPED_TRACE(when);
    const std::pair<const char*, std::size_t> files[] = {{kPlayerFile, PlayerRecord::kSize},
                                                         {kSectorFile, SectorRecord::kSize},
                                                         {kPlanetFile, PlanetRecord::kSize},
                                                         {kPortFile, PortRecord::kSize}};
    // A remainder would mean a record written only in part or at a wrong offset.
    for (auto [name, size] : files) EXPECT_EQ(fx.dir.read(name).size() % size, 0u) << name;

    const std::vector<PlayerRecord> players = test::loadPlayers(fx.dir);
    const std::vector<SectorRecord> sectors = test::loadSectors(fx.dir);
    const std::vector<PlanetRecord> planets = test::loadPlanets(fx.dir);
    const std::vector<PortRecord> ports = test::loadPorts(fx.dir);
    // These three counts must not change, and the loops below index by them. The player file may
    // grow, as bought drones are added to it.
    ASSERT_EQ(sectors.size(), original.sectors.size());
    ASSERT_EQ(planets.size(), original.planets.size());
    ASSERT_EQ(ports.size(), original.ports.size());
    EXPECT_LE(players.size(), 204u);

    for (std::size_t s = 0; s < sectors.size(); ++s) {
        EXPECT_EQ(sectors[s].warps, original.sectors[s].warps) << "sector " << s;
        EXPECT_EQ(sectors[s].planet, original.sectors[s].planet) << "sector " << s;
        EXPECT_EQ(sectors[s].port, original.sectors[s].port) << "sector " << s;
        // An owner must be an existing player record or 0 for nobody.
        for (uint16_t owner : {sectors[s].owner, sectors[s].fightersOwner, sectors[s].minesOwner})
            EXPECT_LT(owner, players.size()) << "sector " << s;
    }
    for (std::size_t n = 1; n < planets.size(); ++n) {
        EXPECT_EQ(planets[n].sector, original.planets[n].sector) << "planet " << n;
        // The link has to hold both ways: the planet names its sector and that sector names the
        // planet. Record 0 is skipped since 0 stands for no planet.
        EXPECT_EQ(sectors[planets[n].sector].planet, n) << "planet " << n;
    }
    for (std::size_t n = 1; n < ports.size(); ++n) {
        EXPECT_EQ(ports[n].sector, original.ports[n].sector) << "port " << n;
        EXPECT_EQ(sectors[ports[n].sector].port, n) << "port " << n;
    }
    for (std::size_t n = 1; n <= 3; ++n) EXPECT_EQ(players[n].sector, original.players[n].sector);
    // Sector 0 is allowed here: it marks a destroyed ship.
    for (std::size_t n = 4; n < players.size(); ++n)
        EXPECT_LE(players[n].sector, kSectorCount) << "ship " << n;
}

TEST(WorldSoak, ManyDaysOfWorldTurnsKeepTheFilesAndTheUniverseWhole) {
    DoorFixture fx;
    fx.platform.line.hangUpWhenDrained = false;
    uint64_t tick = 1;
    // Seed and ticks are both fixed, so the same universe is generated in each run. The lambda
    // holds tick by reference, so tick must outlive random.
    MixingRandom random(20260305, [&tick] { return tick += 7; });
    std::ostringstream console;
    generateUniverse(fx.dir.path(), random, console);
    Universe u{test::loadPlayers(fx.dir), test::loadSectors(fx.dir), test::loadPlanets(fx.dir),
               test::loadPorts(fx.dir)};
    // Record 0 and the three factions; the players added next therefore become 4 to 11.
    ASSERT_EQ(u.players.size(), 4u);
    for (int n = 0; n < 8; ++n) {
        PlayerRecord p = test::makePlayer("Player " + std::to_string(n), "P" + std::to_string(n),
                                          static_cast<uint16_t>(1 + n * 23));
        // Odd ones have more than the 2500 fighters at which movers attack, even ones fewer, so
        // both kinds are in play.
        p.fighters = static_cast<uint16_t>(n % 2 ? 3000 : 900);
        p.mines = static_cast<uint16_t>(n * 3);
        p.holds = 50;
        p.credits = 40000;
        u.players.push_back(p);
    }
    for (int s = 20; s <= 200; s += 17) {
        u.sectors[s].mines = 6;
        // The remainders spread mines and fighters over players 4 to 11, often with different
        // owners in one sector. In sector 20 the mines belong to 8 and the fighters to 10.
        u.sectors[s].minesOwner = static_cast<uint16_t>(4 + s % 8);
        u.sectors[s].fighters = 30;
        u.sectors[s].fightersOwner = static_cast<uint16_t>(4 + (s / 3) % 8);
    }
    u.save(fx.dir);
    const Universe original = u;
    Dice dice;

    for (uint16_t day = 1; day <= 20; ++day) {
        // The clock stands still in tests; the Federation's draw at start-up needs a minute past 0.
        fx.platform.clockStub.reading.minute = static_cast<uint8_t>(day);
        // The door is opened anew each day on the same directory, so every day carries on from
        // what the last one left in the files.
        fx.open(true, false, dateWord(3, day));
        musterPatrols(*fx.door);
        dailyMaintenance(*fx.door);
        armForWar(*fx.door);
        chooseIonStorms(*fx.door);
        listDrones(*fx.door);
        // The eight players take turns as the caller: day 1 is player 5, day 8 player 4.
        const uint16_t me = static_cast<uint16_t>(4 + day % 8);
        fx.playAs(me);
        computeDropSize(*fx.door);
        // The day's turns, and a fresh ship for a caller killed earlier, as the login gives.
        Surroundings& here = fx.door->here;
        here.ship.turns = 300;
        if (here.ship.sector == 0) {
            here.ship.sector = 1;
            here.ship.fighters = 3000;
            here.ship.holds = 50;
        }
        // The refilled ship goes to the file before playAs() sets up the caller a second time.
        saveShip(*fx.door);
        fx.playAs(me);
        // Below 35000 credits the command is left out, so no typed key is left over for the next
        // command. Y is typed on every third day.
        if (here.ship.credits >= 35000) {
            fx.type(day % 3 ? "N" : "Y");
            buyDroneCommand(*fx.door);
        }

        // Moves along the warps (a world turn every fourth one) and waits, through the commands.
        for (int t = 0; t < 500; ++t) {
            // World turns draw on minute and hundredths, for fighter drops among other things.
            // Without this the standing clock would give the same draw each time.
            fx.platform.clockStub.reading.minute = static_cast<uint8_t>(dice.roll(60));
            fx.platform.clockStub.reading.hundredths = static_cast<uint8_t>(dice.roll(100));
            reloadState(*fx.door);
            // Every third step waits, and so does a caller who is dead or out of turns, so the
            // world keeps turning after the caller can no longer move.
            if (here.ship.sector != 0 && here.ship.turns != 0 && t % 3 != 0) {
                // Takes one of the current sector's three warps, so the move is to a neighbour.
                fx.type(std::to_string(here.sector.warps[dice.roll(3)]) + "\r");
                EXPECT_NO_THROW(moveCommand(*fx.door));
            } else {
                EXPECT_NO_THROW(waitCommand(*fx.door));
            }
            if (t % 100 == 0) {
                // Empties the output gathered so far, which would otherwise keep growing through
                // the day.
                fx.takeOutput();
                expectWholeUniverse(fx, original, "during the day");
                // Stops at the first damage, since later days would only repeat failures that
                // follow from it.
                if (::testing::Test::HasFailure()) return;
            }
        }
        expectWholeUniverse(fx, original, "at the end of a day");
        if (::testing::Test::HasFailure()) return;
    }
    // The drones bought on the way are in play and roam with the patrols, and they have fought.
    EXPECT_FALSE(fx.door->world.droneList.empty());
    // Shows that the run had real battles and losses; a quiet universe would pass the checks above
    // without testing much.
    const std::string log = fx.dir.read(kLogFile);
    EXPECT_NE(log.find("Perimeter Defense Drone was attacked!"), std::string::npos);
    EXPECT_NE(log.find(" was destroyed!"), std::string::npos);
}

}  // namespace
}  // namespace vex
