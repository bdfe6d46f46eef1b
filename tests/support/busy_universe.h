// A generated universe in the middle of a game: a dozen players who own sectors, asteroids and
// forces, with long and awkward aliases among them, as a map of a real game has to show.
#pragma once

#include <cstdint>

#include "tests/support/fake_platform.h"

namespace vex::test {

// Generates a universe in dir from the seed and settles the players in it.
void makeBusyUniverse(const TempDir& dir, uint64_t seed);

}  // namespace vex::test
