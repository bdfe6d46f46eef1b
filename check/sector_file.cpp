// Reading the sector table from the sector file.
#include "check/sector_file.h"

#include <span>

#include "check/game_files.h"

namespace vex {

LoadedSectors loadSectors(const std::string& path, const std::string& name) {
    // Records 0 to 200; record 0 is read along but not used.
    return sectorsFrom(readGameFile(path, name, (kSectorCount + 1) * SectorRecord::kSize));
}

LoadedSectors sectorsFrom(const std::string& bytes) {
    LoadedSectors loaded;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    for (uint16_t s = 1; s <= kSectorCount; ++s) {
        std::size_t at = s * SectorRecord::kSize;
        if (at + SectorRecord::kSize > bytes.size()) {
            ++loaded.missing;
            continue;
        }
        loaded.sectors[s].decode(
            std::span<const uint8_t, SectorRecord::kSize>(data + at, SectorRecord::kSize));
    }
    return loaded;
}

std::string shortFileWarning(const std::string& name, unsigned missing) {
    return "warning: " + name + " is short, " + std::to_string(missing) +
           (missing == 1 ? " sector record is missing; taken as a sector without warps"
                         : " sector records are missing; taken as sectors without warps");
}

}  // namespace vex
