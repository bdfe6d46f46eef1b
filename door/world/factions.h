// The factions, their patrols and the players' defense drones, and the world turn that moves them.
#pragma once

#include "door/session/door.h"

namespace vex {

void musterPatrols(Door& door);
void armForWar(Door& door);
void listDrones(Door& door);
// Sets door.world.dropSize from the human players' fighters (at login).
void computeDropSize(Door& door);
// Patrols, then drones, take one step each; ends with reloadState, whose result it returns.
bool worldTurn(Door& door);

}  // namespace vex
