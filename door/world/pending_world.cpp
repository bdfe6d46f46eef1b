// World steps whose rules are still being built; each does nothing until its unit replaces it.
#include "door/world/combat.h"
#include "door/world/events.h"
#include "door/world/ranking.h"

namespace vex {

void chooseIonStorms(Door&) {}
void alienDeployment(Door&) {}
void alienWithdrawal(Door&) {}
void federationExpansion(Door&) {}

bool winCheck(Door&) {
    return true;
}
void rankPlayers(Door&) {}

EncounterResult encounter(Door&, uint16_t mines, uint16_t fighters, uint16_t) {
    return {false, mines, fighters, 0};
}
HostileForces hostileForces(Door&) {
    return {};
}
void releaseHoldings(Door&, uint16_t) {}

}  // namespace vex
