// The whole run of the universe generator: old game deleted, new one planned and written.
#pragma once

#include <ostream>
#include <string>

#include "init/random_source.h"

namespace vex {

// Replaces the game in dir by a new universe drawn from random, with a heading on the console
// for every stage. Throws FileError at the first file that cannot be created, written, closed
// or deleted; what was written until then stays.
void generateUniverse(const std::string& dir, RandomSource& random, std::ostream& console);

}  // namespace vex
