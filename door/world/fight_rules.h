// The arithmetic of a fight and of the arrival rule, as plain functions of values.
#pragma once

#include <cstdint>

#include "common/records.h"
#include "door/world/combat.h"

namespace vex {

// What a fight leaves of the victim and of the attacking units.
struct FightOutcome {
    bool destroyed = false;
    uint16_t fighters = 0;  // the victim's fighters after the fight
    uint16_t holds = 0;     // the victim's holds after the fight
    uint16_t minesLeft = 0;
    uint16_t fightersLeft = 0;
    bool fightersStruck = false;  // the fight got as far as the fighters
};

// Mines, then fighters, strike one at a time. A mine takes 28 fighters; against fewer it takes
// them all and 11 holds as well. A fighter takes one fighter, or 3 holds from a ship without
// fighters. A blow of holds against a ship with fewer holds destroys it and ends the fight.
FightOutcome fight(uint16_t mines, uint16_t fighters, uint16_t victimFighters,
                   uint16_t victimHolds);

// The stationed forces that attack a ship: everybody's but the ship's own, and the Federation's
// only when the ship is big. Fighters and mines are judged separately.
HostileForces attackingForces(const SectorRecord& sector, uint16_t player, bool bigShip);

}  // namespace vex
