// Winning and ranking: the dominant player, the win, the experience scores and SCORES.DAT.
#pragma once

#include "door/session/door.h"

namespace vex {

// Finds a player holding six or more of planets 1-10; false only when a record cannot be read.
bool winCheck(Door& door);
// Shows the ranking and writes SCORES.DAT anew.
void rankPlayers(Door& door);

}  // namespace vex
