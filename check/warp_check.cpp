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

Reach reachFromEarth(const SectorTable& sectors) {
    Reach reach;
    for (uint16_t s = 1; s <= kSectorCount; ++s)
        if (sectors[s].planet == kEarthPlanet) reach.earth = s;
    reach.reached = walk(sectors, reach.earth);
    for (uint16_t s = 1; s <= kSectorCount; ++s) reach.count += reach.reached[s];
    return reach;
}

std::string warpReport(const SectorTable& sectors) {
    std::string out = "Loading warp paths...\n";
    for (uint16_t s = 1; s <= kSectorCount; ++s) {
        if (sectors[s].planet != kEarthPlanet) continue;
        out += "Earth in";
        out += number(s);
        out += '\n';
    }
    out += "Checking warps...\n";
    const Reach reach = reachFromEarth(sectors);
    out += "Scanning for unlinked sectors...\n";
    for (uint16_t s = 1; s <= kSectorCount; ++s)
        if (!reach.reached[s]) out += number(s);
    out += '\n';
    out += number(reach.count);
    out += "sectors linked\n";
    return out;
}

}  // namespace vex
