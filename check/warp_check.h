// Which sectors the warps reach from Earth's sector, and the operator's report of it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/records.h"

namespace vex {

// Sector records by sector number; entry 0 is not looked at.
using SectorTable = std::array<SectorRecord, kSectorCount + 1>;

struct Reach {
    // The last sector holding Earth, where the walk starts; 0 when none does.
    uint16_t earth = 0;
    // By sector number: whether the warps lead there from Earth's sector (entry 0 unused).
    std::array<bool, kSectorCount + 1> reached{};
    unsigned count = 0;
};

// Follows the warps from Earth's sector, in their own direction only.
Reach reachFromEarth(const SectorTable& sectors);

// The report: the sectors holding Earth, the sectors that the warps do not reach from Earth's
// sector (the last one named) and how many they do reach. Lines end in "\n".
std::string warpReport(const SectorTable& sectors);

}  // namespace vex
