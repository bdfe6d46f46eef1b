// Which sectors the warps reach from Earth's sector, and the operator's report of it.
#pragma once

#include <array>
#include <string>

#include "common/records.h"

namespace vex {

// Sector records by sector number; entry 0 is not looked at.
using SectorTable = std::array<SectorRecord, kSectorCount + 1>;

// The report: the sectors holding Earth, the sectors that the warps do not reach from Earth's
// sector (the last one named) and how many they do reach. Lines end in "\n".
std::string warpReport(const SectorTable& sectors);

}  // namespace vex
