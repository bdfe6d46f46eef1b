// Fights: the encounter of mines and fighters with one ship, hostile forces, destroyed ships.
#pragma once

#include <cstdint>

#include "door/session/door.h"

namespace vex {

struct EncounterResult {
    bool ok = false;  // false: the encounter failed
    uint16_t minesLeft = 0;
    uint16_t fightersLeft = 0;
    uint16_t victimMines = 0;
};

struct HostileForces {
    uint16_t mines = 0;
    uint16_t fighters = 0;
    bool any() const { return mines != 0 || fighters != 0; }
};

EncounterResult encounter(Door& door, uint16_t mines, uint16_t fighters, uint16_t victim);
// The current sector's forces that attack the current player's ship (buffers as reloadState
// left them).
HostileForces hostileForces(Door& door);
void releaseHoldings(Door& door, uint16_t player);

}  // namespace vex
