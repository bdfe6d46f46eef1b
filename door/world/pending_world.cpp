// World steps whose rules are still being built; each does nothing until its unit replaces it.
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


}  // namespace vex
