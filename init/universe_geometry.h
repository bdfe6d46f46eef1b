// The shape of a new universe: planet sectors, the warp graph with its worm holes, port sectors.
#pragma once

#include <array>
#include <cstdint>

#include "common/records.h"
#include "init/random_source.h"

namespace vex {

inline constexpr int kPlanetCount = 14;  // 0 (the placeholder) to 13
inline constexpr int kPortCount = 51;    // 0 (the placeholder) to 50
inline constexpr uint16_t kEarth = 3;

struct Geometry {
    std::array<uint16_t, kPlanetCount> planetSectors{};
    std::array<uint16_t, kPortCount> portSectors{};
    // Slots 1, 2, 3 of every sector 0 to 200 at indices 0, 1, 2; 0 is a free slot.
    std::array<std::array<uint16_t, 3>, kSectorCount + 1> warps{};
    // Sectors known to be reachable from Earth's sector; steers the worm holes.
    std::array<bool, kSectorCount + 1> linked{};

    uint16_t earthSector() const { return planetSectors[kEarth]; }
    bool hasWarp(int from, int to) const;
    // Index of the highest-numbered free slot, or -1 when all three are used.
    int lastFreeSlot(int sector) const;
};

// Planets 1 to 13 in 13 different random sectors.
void placePlanets(Geometry& g, RandomSource& random);

// Joins s and t both ways through their highest free slots. Rejected (false) when t is s or
// outside 1 to 200, when either already warps to the other, or when either has no free slot.
bool addWarpPair(Geometry& g, RandomSource& random, int s, int t);

// A path of distinct sectors from Earth's: forward in slot 1, back in slot 3. It ends after 35
// draws in a row that hit sectors already on it.
void buildChain(Geometry& g, RandomSource& random);

// For every sector k, pairs with k + a, k + b and k + c, spreads of width 5, 20 and 75.
void addLocalWarps(Geometry& g, RandomSource& random);

// Joins sectors that still have a free slot, in number order, each pair led by a linked sector,
// pass after pass until a pass counts as many such sectors as the one before.
void addWormHoles(Geometry& g, RandomSource& random);

// Every slot still free becomes a one-way warp to Earth's sector.
void fillFreeSlots(Geometry& g);

// Port 1 in Earth's sector; ports 2 to 50 in different random sectors without planet or port.
void placePorts(Geometry& g, RandomSource& random);

}  // namespace vex
