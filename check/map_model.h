// What the universe map shows, gathered from the game's records: a plain description of every
// sector, line and owner, which the drawing turns into a picture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check/game_files.h"
#include "check/map_rules.h"

namespace vex {

// A planet or asteroid.
struct MapBody {
    std::string name;
    uint16_t owner = 0;
    bool asteroid = false;  // planet numbers 11 and up
};

struct MapForces {
    uint16_t count = 0;
    uint16_t owner = 0;
};

struct MapSector {
    uint16_t number = 0;
    bool earth = false;  // the sector that the walk from Earth starts in
    bool reached = false;
    uint16_t owner = 0;
    std::string trade;  // the port's trade code (tradeCode); empty without a port
    std::optional<MapBody> planet;
    MapForces fighters;
    MapForces mines;
    std::string details;  // the sector in words, for a tooltip
};

struct MapOwner {
    uint16_t player = 0;
    std::string alias;
};

struct UniverseMap {
    std::vector<MapSector> sectors;  // 1 to 200, in order
    std::vector<WarpLine> lines;
    // Every player but nobody who owns a sector, a planet or forces, by number.
    std::vector<MapOwner> owners;
    Reach reach;
    // Records that the sectors name and the files lack; each such thing is drawn without them.
    std::vector<std::string> warnings;
};

UniverseMap universeMap(const GameRecords& records);

// A port's trade in words, as "buys ore, sells organics and equipment".
std::string tradeWords(const std::string& code);

}  // namespace vex
