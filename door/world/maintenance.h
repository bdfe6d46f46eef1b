// The daily maintenance run by the first start-up of a day.
#pragma once

#include "door/session/door.h"

namespace vex {

void dailyMaintenance(Door& door);

}  // namespace vex
