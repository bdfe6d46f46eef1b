// World steps whose rules are still being built; each does nothing until its unit replaces it.
#include "door/world/events.h"
#include "door/world/factions.h"
#include "door/world/maintenance.h"
#include "door/world/ranking.h"

namespace vex {

void chooseIonStorms(Door&) {}
void alienDeployment(Door&) {}
void alienWithdrawal(Door&) {}
void federationExpansion(Door&) {}

bool winCheck(Door&) { return true; }
void rankPlayers(Door&) {}

void dailyMaintenance(Door&) {}

void musterPatrols(Door&) {}
void armForWar(Door&) {}
void listDrones(Door&) {}
void computeDropSize(Door&) {}
bool worldTurn(Door& door) { return reloadState(door); }

}  // namespace vex
