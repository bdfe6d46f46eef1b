// zarnchek's run: the report of the warps on the console and, when asked, the universe's map.
#pragma once

#include <ostream>

#include "check/check_options.h"

namespace vex {

// Runs in the game directory that is the current directory and gives the exit code: 0, or 1 when
// a file could not be read or written or the game's files could not be had for reading. The
// screen is cleared first when clearScreen is set and the report goes to out.
int runCheck(const CheckOptions& options, std::ostream& out, std::ostream& err, bool clearScreen);

}  // namespace vex
