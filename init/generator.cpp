// The whole run of the universe generator: new game planned and written, then put in place of the
// old one.
#include "init/generator.h"

#include <array>

#include "common/records.h"
#include "init/initial_records.h"
#include "init/new_universe.h"
#include "init/universe_geometry.h"

namespace vex {
namespace {

void heading(std::ostream& console, const char* text) {
    console << text << "\n\n";
    console.flush();
}

// The buffer starts zeroed and is exactly Record::kSize bytes, so any byte that encode leaves
// alone goes out as zero.
template <typename Record>
void put(RecordOutput& file, const Record& record) {
    std::array<uint8_t, Record::kSize> bytes{};
    record.encode(bytes);
    file.write(bytes);
}

}  // namespace

bool generateUniverse(const std::string& dir, RandomSource& random, std::ostream& console,
                      const std::function<bool()>& mayReplace) {
    // The old game stays as it is until the new one is whole.
    NewUniverse files(dir);
    RecordOutput& players = files.players();
    RecordOutput& sectors = files.sectors();
    RecordOutput& planets = files.planets();
    RecordOutput& ports = files.ports();
    Geometry g;

    heading(console, "*** Placing the planets");
    // Must come before the player file: earthSector() is read from g there.
    placePlanets(g, random);

    heading(console, "*** Creating player data file");
    for (const PlayerRecord& p : initialPlayers(g.earthSector())) put(players, p);

    heading(console, "*** Generating warp paths");
    // These stages build on the same g and draw from the same random, as the ports do later, so
    // changing their order changes the universe that a given sequence of draws yields.
    buildChain(g, random);
    addLocalWarps(g, random);

    heading(console, "*** Adding worm holes");
    addWormHoles(g, random);
    fillFreeSlots(g);
    placePorts(g, random);

    heading(console, "*** Writing sector file");
    // Runs to kSectorCount inclusive: record 0 is a blank one, which keeps a sector's number equal
    // to its record's place.
    for (uint16_t s = 0; s <= kSectorCount; ++s) put(sectors, initialSector(g, s));

    heading(console, "*** Creating planet file");
    for (uint16_t p = 0; p < kPlanetCount; ++p) put(planets, initialPlanet(g, p));

    heading(console, "*** Creating port file");
    // One pattern serves the whole loop, so a port's modes depend on its number; port 0 uses up
    // the first turn.
    ModePattern modes;
    for (uint16_t p = 0; p < kPortCount; ++p) put(ports, initialPort(g, p, modes, random));

    // Asked only after the files are finished, so the answer is as fresh as possible when the old
    // game is replaced.
    files.finish();
    if (mayReplace && !mayReplace()) return false;
    files.replaceGame();
    heading(console, "*** Game initialized");
    return true;
}

}  // namespace vex
