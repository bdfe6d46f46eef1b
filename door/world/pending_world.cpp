// World steps whose rules are still being built; each does nothing until its unit replaces it.
#include "door/world/combat.h"
#include "door/world/events.h"
#include "door/world/factions.h"
#include "door/world/maintenance.h"
#include "door/world/ranking.h"

namespace vex {

EncounterResult encounter(Door&, uint16_t mines, uint16_t fighters, uint16_t) {
    return {false, mines, fighters, 0};
}
HostileForces hostileForces(Door&) {
    return {};
}
void releaseHoldings(Door&, uint16_t) {}

void dailyMaintenance(Door&) {}

void musterPatrols(Door&) {}
void armForWar(Door&) {}
void listDrones(Door&) {}
void computeDropSize(Door&) {}
bool worldTurn(Door& door) {
    return reloadState(door);
}

}  // namespace vex
