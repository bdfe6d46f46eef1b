// The whole run of the universe generator: old game deleted, new one planned and written.
#include "init/generator.h"

#include <array>

#include "common/file_names.h"
#include "common/records.h"
#include "init/initial_records.h"
#include "init/record_output.h"
#include "init/universe_geometry.h"

namespace vex {
namespace {

constexpr std::array<const char*, 5> kGameFiles = {kPlayerFile, kSectorFile, kPlanetFile, kPortFile,
                                                   kLogFile};

void heading(std::ostream& console, const char* text) {
    console << text << "\n\n";
    console.flush();
}

template <typename Record>
void put(RecordOutput& file, const Record& record) {
    std::array<uint8_t, Record::kSize> bytes{};
    record.encode(bytes);
    file.write(bytes);
}

}  // namespace

void generateUniverse(const std::string& dir, RandomSource& random, std::ostream& console) {
    // The old game's journal goes first: it must never be rolled back onto the new universe.
    deleteFile(dir, kJournalFile);
    // Each of the five is made empty and closed, then all five are deleted; a file that cannot
    // be created or deleted stops the run here.
    for (const char* name : kGameFiles) RecordOutput(dir, name).close();
    for (const char* name : kGameFiles) deleteFile(dir, name);

    RecordOutput players(dir, kPlayerFile);
    RecordOutput sectors(dir, kSectorFile);
    RecordOutput planets(dir, kPlanetFile);
    RecordOutput ports(dir, kPortFile);
    Geometry g;

    heading(console, "*** Placing the planets");
    placePlanets(g, random);

    heading(console, "*** Creating player data file");
    for (const PlayerRecord& p : initialPlayers(g.earthSector())) put(players, p);

    heading(console, "*** Generating warp paths");
    buildChain(g, random);
    addLocalWarps(g, random);

    heading(console, "*** Adding worm holes");
    addWormHoles(g, random);
    fillFreeSlots(g);
    placePorts(g, random);

    heading(console, "*** Writing sector file");
    for (uint16_t s = 0; s <= kSectorCount; ++s) put(sectors, initialSector(g, s));

    heading(console, "*** Creating planet file");
    for (uint16_t p = 0; p < kPlanetCount; ++p) put(planets, initialPlanet(g, p));

    heading(console, "*** Creating port file");
    ModePattern modes;
    for (uint16_t p = 0; p < kPortCount; ++p) put(ports, initialPort(g, p, modes, random));

    players.close();
    sectors.close();
    planets.close();
    ports.close();
    heading(console, "*** Game initialized");
}

}  // namespace vex
