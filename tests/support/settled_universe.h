// A hand-made universe as the game leaves it after its first start-up of a day: the three
// faction patrols in records 4-6 and the day's maintenance done, so that a session in it starts
// straight with the login.
#pragma once

#include <cstdint>

#include "tests/support/door_fixture.h"

namespace vex::test {

// Universe::basic() with the patrols and record 1's maintenance date set to today.
Universe settledUniverse(uint16_t today);

}  // namespace vex::test
