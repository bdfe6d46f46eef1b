// The factions, their patrols and the players' defense drones, and the world turn that moves them.
#pragma once

#include <cstdint>
#include <span>

#include "door/session/door.h"

namespace vex {

inline constexpr char kDroneAlias[] = "Perimeter Defense Drone";
inline constexpr uint16_t kGuardDrone = 123;  // equipment of a drone that never leaves its sector

// Finds the three patrols, puts destroyed patrols and drones back in play, and creates the
// patrols when the Federation's is missing.
void musterPatrols(Door& door);
// Each faction that has lost its home planet reclaims it or arms its patrol.
void armForWar(Door& door);
// The drones in play, in ascending order, into door.world.droneList.
void listDrones(Door& door);
// Sets door.world.dropSize from the human players' fighters (at login).
void computeDropSize(Door& door);
// Patrols, then drones, take one step each; ends with reloadState, whose result it returns.
bool worldTurn(Door& door);

// The faction's home planet: Earth (3) for the Federation, Venus (2) for the Venusians and Mars
// (4) for the Martians and for any other number.
uint16_t homePlanet(uint16_t faction);
// The fighters a mover may leave in an empty sector, from the human players' fighters in record
// order: a halving average from 20, in 16-bit arithmetic, then a quarter of it (10 instead of 0).
uint16_t dropSizeOf(std::span<const uint16_t> playerFighters);

}  // namespace vex
