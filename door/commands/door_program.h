// The game program put together: start-up, the world's preparation for the day, login and loop.
#pragma once

#include "door/session/startup.h"

namespace vex {

// The world steps of start-up, in their order, and the session that follows.
DoorHooks gameHooks();

}  // namespace vex
