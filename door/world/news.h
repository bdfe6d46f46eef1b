// What the captains on other nodes of the shared game are told of what happens to them and
// around them: notices, sent once the work that made them is done. Outside the shared game
// nothing is told and nothing is looked at for it.
#pragma once

#include <cstdint>
#include <string_view>

#include "door/session/door.h"
#include "door/world/combat.h"

namespace vex {

// The ship `ship` (as `record` holds it) has moved from one sector to another: the captains in
// both are told, unless it has a cloak today.
void tellMove(Door& door, uint16_t ship, const PlayerRecord& record, uint16_t from, uint16_t to);
// The ship `victim` has been attacked by `attacker` (an alias): its captain is told what that
// cost him, between his ship `before` the fight and as the files hold it now.
void tellAttack(Door& door, uint16_t victim, const PlayerRecord& before, std::string_view attacker);
// The forces stationed in `sector` (as `before` held them) have fought the ship `opponent`:
// the owner of each kind that fought is told what it lost, from what `fight` left of it.
void tellForcesFought(Door& door, uint16_t sector, const SectorRecord& before,
                      const HostileForces& fought, const EncounterResult& fight, uint16_t opponent);
// The caller has invaded the planet (as `before` held it): its owner is told whether he has
// lost it.
void tellInvasion(Door& door, const PlanetRecord& before, bool taken);
// The player has won the game: everyone is told.
void tellVictory(Door& door, uint16_t winner);

}  // namespace vex
