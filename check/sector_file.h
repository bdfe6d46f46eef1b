// Reading the sector table from the sector file.
#pragma once

#include <stdexcept>
#include <string>

#include "check/warp_check.h"

namespace vex {

// A record file could not be opened or read; the message names it and the reason.
class GameFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct LoadedSectors {
    SectorTable sectors{};
    // Sectors from 1 to 200 whose record the file does not hold whole; they have no warps.
    unsigned missing = 0;
};

// Reads sectors 1 to 200 of the file at path, as the game's next start will find them: when the
// game's journal beside it holds a command that a kill or a power cut left unfinished, as they
// are once that is rolled back (unless a new universe is being put in place there: see
// settledFile in common/universe_replacement.h for the file to read then). name is how messages
// call the sector file.
LoadedSectors loadSectors(const std::string& path, const std::string& name);

// Sectors 1 to 200 from the bytes of a sector file.
LoadedSectors sectorsFrom(const std::string& bytes);

// The warning for a file that lacks the records of missing sectors.
std::string shortFileWarning(const std::string& name, unsigned missing);

}  // namespace vex
