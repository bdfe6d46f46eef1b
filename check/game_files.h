// Reading the game's record files whole: the sector file for the report, all four for the map.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "check/sector_file.h"
#include "common/journal_format.h"
#include "common/records.h"

namespace vex {

// The bytes at the start of the file at path, at most limit of them; name is how messages call
// the file. Throws GameFileError when it cannot be opened or read.
std::string readGameFile(const std::string& path, const std::string& name, std::size_t limit);

// The bytes of ZARN.DAT, SECTORS.DAT, PLANETS.DAT and PORTS.DAT, in that order.
using GameFileBytes = std::array<std::string, journal::kFileCount>;

// What the game's next start will give the record files of dir back: when the journal there holds
// the image of a command that a kill or a power cut left unfinished (journal::rollsBack), in this
// universe (told by the sector file's bytes), the image's four files; otherwise (no journal, none
// whole, nothing to roll back, another universe's) nullopt. Throws GameFileError when the journal
// cannot be read.
std::optional<GameFileBytes> journalImage(const std::string& dir, const std::string& sectorBytes);

// What the four record files of a game directory hold, each record whole or not at all.
struct GameRecords {
    std::vector<PlayerRecord> players;  // by player number
    LoadedSectors sectors;
    std::vector<PlanetRecord> planets;  // by planet number
    std::vector<PortRecord> ports;      // by port number
};

// Reads ZARN.DAT, SECTORS.DAT, PLANETS.DAT and PORTS.DAT of dir as far as a 16-bit number can
// name their records, as the game's next start will find them (journalImage, or the new universe
// that zarninit was putting in place: settledFile in common/universe_replacement.h). Throws
// GameFileError for the first that cannot be opened or read.
GameRecords readGameRecords(const std::string& dir);

}  // namespace vex
