// The daily maintenance run by the first start-up of a day.
#pragma once

#include "common/records.h"
#include "door/session/door.h"

namespace vex {

// Runs the day's maintenance unless player record 1 says it has run today: flags, production,
// the date, the link repair, the aliens and the Federation's expansion.
void dailyMaintenance(Door& door);

// Sets every planet's and port's sector to point at it, logging each one fixed.
void repairLinks(Door& door);

// One day's production of a planet: goods and their daily figures, fighters, mines, interest.
void producePlanet(PlanetRecord& planet);
// One day's restocking of a port's three products, and its interest.
void restockPort(PortRecord& port);
// Credits after a day's interest: a twentieth more from 20 credits up, at most 65535.
uint16_t withInterest(uint16_t credits);

}  // namespace vex
