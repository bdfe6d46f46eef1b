// The universe map's drawing rules, as plain functions of values: colours, the size of forces,
// the kinds of warp line, and the text that goes into labels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/warp_check.h"
#include "common/records.h"

namespace vex {

// The outline and number of a sector that the warps do not reach from Earth's sector. No owner's
// colour comes near it.
inline constexpr char kUnreachedColour[] = "red";

// The colour of a player's sectors, planets and forces, as "#rrggbb"; "" for nobody (player 0).
// The three factions have colours of their own; every other player a pale one of its own.
std::string ownerColour(uint16_t player);

// The colour of a player's fighters and mines: the owner's colour, darker, so that they stand out
// on the sector's; grey for nobody's.
std::string forcesColour(uint16_t player);

// How large stationed fighters or mines are drawn: 0 for none, then a step more for every
// tenfold: 1 to 9 is 1, 10 to 99 is 2, ... 10000 and more is 5.
int forceSteps(uint16_t count);

// A port's trade in the three goods (ore, organics, equipment): B where it buys, S where it
// sells, ? for a mode that is neither.
std::string tradeCode(const PortRecord& port);

// The farthest apart in number that the generator's local warps join two sectors; a warp between
// sectors farther apart is a worm hole.
inline constexpr int kLocalReach = 74;
bool isWormHole(uint16_t from, uint16_t to);

// A line of the map: a warp between two sectors, or the two warps of a pair that lead each way
// (then bothWays, and from is the lower number).
struct WarpLine {
    uint16_t from = 0;
    uint16_t to = 0;
    bool bothWays = false;
    bool wormHole = false;
    bool operator==(const WarpLine&) const = default;
};

// One line per pair of sectors 1 to 200 that a warp joins, in the order of the sectors' slots.
// A warp to the sector itself or outside 1 to 200 has no line, and repeated warps only one.
std::vector<WarpLine> warpLines(const SectorTable& sectors);

// Text for a label or tooltip of the picture: markup characters and the backslash as entities,
// every byte outside printable ASCII as U+FFFD (the record files do not say how a name's other
// bytes are meant).
std::string labelText(std::string_view text);

// The text cut to at most `most` characters, the last three of them dots when it was longer.
std::string shortened(std::string_view text, std::size_t most);

}  // namespace vex
