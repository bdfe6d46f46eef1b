// The calendar and chance: ion storms, alien days, the aliens' deployment and withdrawal, and the
// Federation's daily expansion.
#pragma once

#include <cstdint>

#include "door/session/door.h"

namespace vex {

// The 3rd, 7th, 11th, ... of a month: the day of the month AND 3 equals 3.
bool isAlienDay(uint16_t today);
// Picks the day's eight storm sectors into door.world.stormSectors.
void chooseIonStorms(Door& door);
// True for a storm sector, after printing "*** ION STORM ***" in colour 20 and a line end.
bool inIonStorm(Door& door, uint16_t sector);
void alienDeployment(Door& door);
void alienWithdrawal(Door& door);
void federationExpansion(Door& door);

}  // namespace vex
