// Reading the sector table from the sector file.
#include "check/sector_file.h"

#include <span>

#include "check/game_files.h"
#include "common/universe_replacement.h"

namespace vex {

LoadedSectors loadSectors(const std::string& path, const std::string& name) {
    // Records 0 to 200; record 0 is read along but not used.
    constexpr std::size_t kBytes = (kSectorCount + 1) * SectorRecord::kSize;
    std::string bytes = readGameFile(path, name, kBytes);
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash);
    // The journal of a universe being replaced is the old one's, which goes with it.
    if (replacementUnderWay(dir)) return sectorsFrom(bytes);
    if (auto image = journalImage(dir, bytes))
        bytes = (*image)[journal::kSectorsInImage].substr(0, kBytes);
    return sectorsFrom(bytes);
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
