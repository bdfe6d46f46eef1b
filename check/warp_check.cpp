// Which sectors the warps reach from Earth's sector, and the operator's report of it.
#include "check/warp_check.h"

#include <vector>

namespace vex {
namespace {

constexpr uint16_t kEarthPlanet = 3;

// A number as the report shows it: a blank, its digits and a blank.
std::string number(unsigned n) {
    std::string out(1, ' ');
    out += std::to_string(n);
    out += ' ';
    return out;
}

// Visits from start along the warps, first come first served; a sector counts once however
// often it is queued. Start 0 visits nothing.
std::array<bool, kSectorCount + 1> walk(const SectorTable& sectors, uint16_t start) {
    std::array<bool, kSectorCount + 1> visited{};
    if (start == 0) return visited;
    std::vector<uint16_t> queue;
    queue.reserve(1 + 3 * kSectorCount);
    queue.push_back(start);
    for (std::size_t read = 0; read < queue.size(); ++read) {
        uint16_t s = queue[read];
        if (visited[s]) continue;
        visited[s] = true;
        for (uint16_t to : sectors[s].warps)
            if (to >= 1 && to <= kSectorCount && !visited[to]) queue.push_back(to);
    }
    return visited;
}

}  // namespace

std::string warpReport(const SectorTable& sectors) {
    std::string out = "Loading warp paths...\n";
    uint16_t start = 0;
    for (uint16_t s = 1; s <= kSectorCount; ++s) {
        if (sectors[s].planet != kEarthPlanet) continue;
        start = s;
        out += "Earth in";
        out += number(s);
        out += '\n';
    }
    out += "Checking warps...\n";
    std::array<bool, kSectorCount + 1> visited = walk(sectors, start);
    out += "Scanning for unlinked sectors...\n";
    unsigned linked = 0;
    for (uint16_t s = 1; s <= kSectorCount; ++s) {
        if (visited[s])
            ++linked;
        else
            out += number(s);
    }
    out += '\n';
    out += number(linked);
    out += "sectors linked\n";
    return out;
}

}  // namespace vex
