// What ships, planets, sectors and ports hold at most: the caps that production, trade and
// transfers stop at.
#pragma once

#include <cstdint>

namespace vex {

// Fighters and mines on a ship, on a planet or stationed in a sector.
inline constexpr uint16_t kFightersCap = 25000;
inline constexpr uint16_t kMinesCap = 500;
// A ship's holds.
inline constexpr uint16_t kHoldsCap = 5000;
// The units of a product a port's owner takes from it at a time.
inline constexpr uint16_t kOwnerTakeCap = 5000;
// A planet's stock of each good.
inline constexpr uint16_t kPlanetStockCap = 5000;
// A port product's units that its owner may bring in.
inline constexpr uint16_t kPortStockCap = 30000;

}  // namespace vex
