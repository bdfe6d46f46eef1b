// The whole run of the universe generator: new game planned and written, then put in place of the
// old one.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "init/random_source.h"

namespace vex {

// Replaces the game in dir by a new universe drawn from random, with a heading on the console
// for every stage. The new record files are written under other names and take the old ones'
// places only when all four are whole, and only when mayReplace (if given) still agrees then;
// the old game is kept in kKeptGameFolder (new_universe.h). False when mayReplace said no: the
// new files are thrown away and the game is as it was. Throws FileError at the first file that
// cannot be created, written, kept or replaced, the old game left as it was.
bool generateUniverse(const std::string& dir, RandomSource& random, std::ostream& console,
                      const std::function<bool()>& mayReplace = {});

}  // namespace vex
