// The player information sheet, shown by the I command and at login.
#pragma once

#include <cstdint>

#include "door/session/door.h"

namespace vex {

// Shows the sheet of the player, waits for Enter and reloads the caller's state; false when the
// record cannot be read, the line is lost or the reload fails.
bool showPlayerInfo(Door& door, uint16_t player);

}  // namespace vex
