// Sector ownership: the toll that a peaceful arrival pays, and the arithmetic of the $, ! and
// D/F commands.
#pragma once

#include <cstdint>
#include <optional>

#include "common/records.h"
#include "door/session/door.h"

namespace vex {

inline constexpr uint16_t kSectorPrice = 10000;

// Twice the units the port still trades today.
uint32_t portPrice(const PortRecord& port);

// Credits moved from a port or planet to a ship that holds at most 65535: what the ship and
// the source hold afterwards, and whether the ship's credits reached the cap.
struct CreditTransfer {
    uint16_t ship = 0;
    uint16_t source = 0;
    bool capped = false;
};
CreditTransfer transferCredits(uint16_t ship, uint16_t source);

// The forces of one kind in a sector and aboard together; none when they do not fit in 16 bits.
std::optional<uint16_t> deploymentTotal(uint16_t inSector, uint16_t aboard);

// After a peaceful arrival: one credit from the mover to the owner of another's sector.
void payToll(Door& door);

}  // namespace vex
