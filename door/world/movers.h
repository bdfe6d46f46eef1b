// The steps of patrols and drones: the way they take, the forces that meet them, their attacks.
#pragma once

#include <array>
#include <cstdint>

#include "common/records.h"
#include "door/platform/platform.h"
#include "door/session/door.h"
#include "door/world/combat.h"

namespace vex {

// One mover's step, from its record as just read.
void moverStep(Door& door, uint16_t n, PlayerRecord mover);
// The attacker looks for one strong ship in the sector and attacks it with all its fighters.
void moverAttack(Door& door, uint16_t attacker, PlayerRecord& attackerRecord, uint16_t sector);

// The warp a roaming mover takes: the first that is neither the last destination of any mover
// nor the sector it came from, else the third. Empty slots (0, or above 200) are never taken; 0
// when the sector has no way out.
uint16_t chooseWarp(const std::array<uint16_t, 3>& warps, uint16_t lastDestination,
                    uint16_t cameFrom);
// The stationed forces that attack a mover owned by moverOwner: only those of players other
// than that owner.
HostileForces forcesAgainstMover(const SectorRecord& sector, uint16_t moverOwner);
// The 1-in-64 chance of a fighter drop, from the clock.
bool dropChance(const ClockReading& now);
// Whether a mover owned by attackerOwner attacks this ship in the sector (bribes aside): only
// ships of 2500 fighters or more whose ore differs from the owner.
bool moverMayAttack(const PlayerRecord& ship, uint16_t sector, uint16_t attackerOwner);

}  // namespace vex
