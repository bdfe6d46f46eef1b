// The neighbours of a sector that a bench's ship can visit without meeting forces.
#include "bench/quiet_sectors.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <span>

#include "common/records.h"

namespace vex::bench {

// Loads the whole sector file once and decodes records from memory by number, record n starting at
// n * kSize. A file that can't be opened leaves no bytes, so each lookup then gives a default
// record.
std::vector<int> quietNeighbours(const std::string& game, int sector, bool back) {
    std::ifstream in(game + "/SECTORS.DAT", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto record = [&](int n) {
        SectorRecord r;
        const std::size_t at = static_cast<std::size_t>(n) * SectorRecord::kSize;
        // A number outside the file gets a default record instead of a read past the end of the
        // bytes.
        if (n <= 0 || at + SectorRecord::kSize > bytes.size()) return r;
        r.decode(std::span<const uint8_t, SectorRecord::kSize>(
            reinterpret_cast<const uint8_t*>(bytes.data() + at), SectorRecord::kSize));
        return r;
    };
    std::vector<int> out;
    for (uint16_t w : record(sector).warps) {
        const SectorRecord there = record(w);
        const bool returns =
            std::find(there.warps.begin(), there.warps.end(), sector) != there.warps.end();
        // Forces of whatever owner rule a neighbour out, the Federation's too.
        if (w != 0 && there.fighters == 0 && there.mines == 0 && (returns || !back))
            out.push_back(w);
    }
    return out;
}

int lastSectorShown(const std::string& screen) {
    const std::size_t at = screen.rfind("Sector: ");
    // Skips the 8 characters of "Sector: "; atoi stops at the first non-digit.
    return at == std::string::npos ? 0 : std::atoi(screen.c_str() + at + 8);
}

}  // namespace vex::bench
