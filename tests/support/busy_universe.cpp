// A generated universe in the middle of a game: a dozen players who own sectors, asteroids and
// forces, with long and awkward aliases among them, as a map of a real game has to show.
#include "tests/support/busy_universe.h"

#include <sstream>

#include "init/generator.h"
#include "init/random_source.h"
#include "tests/support/door_fixture.h"

namespace vex::test {

void makeBusyUniverse(const TempDir& dir, uint64_t seed) {
    MixingRandom random(seed, [seed] { return seed; });
    std::ostringstream console;
    generateUniverse(dir.path(), random, console);
    Universe u{loadPlayers(dir), loadSectors(dir), loadPlanets(dir), loadPorts(dir)};
    const char* aliases[] = {"Ann",  "The Dread Pirate Roberts of Vexmoor",
                             "Bo",   "A&B <Traders>",
                             "Zed",  "Captain Quasar",
                             "Mo",   "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
                             "Lyra", "Orion's Belt Mining Co",
                             "Kit",  "Nova"};
    uint16_t sector = 2;
    for (const char* alias : aliases) {
        const auto player = static_cast<uint16_t>(u.players.size());
        u.players.push_back(makePlayer("Caller " + std::to_string(player), alias, 1));
        // Three sectors each, without a planet, a few apart; forces of every size among them.
        for (int k = 0; k < 3; ++k) {
            while (u.sectors[sector].planet != 0) ++sector;
            SectorRecord& s = u.sectors[sector];
            s.owner = player;
            s.fighters = static_cast<uint16_t>(player * (k == 0 ? 1 : k == 1 ? 150 : 3000));
            s.fightersOwner = player;
            s.mines = static_cast<uint16_t>(k * player);
            s.minesOwner = player;
            if (k == 2) {
                PlanetRecord rock;
                rock.name = TextField::padded(std::string(alias) + "'s Rock");
                rock.owner = player;
                rock.sector = sector;
                s.planet = static_cast<uint16_t>(u.planets.size());
                u.planets.push_back(rock);
            }
            sector = static_cast<uint16_t>(sector + 5);
        }
    }
    u.save(dir);
}

}  // namespace vex::test
