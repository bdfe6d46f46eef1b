// The shape of a new universe: planet sectors, the warp graph with its worm holes, port sectors.
#include "init/universe_geometry.h"

#include <algorithm>

namespace vex {
namespace {

// Fills a Geometry in steps that build on each other. Planets come first, since the chain, the
// filler warps and port 1 all use Earth's sector. The chain writes its slots without looking for
// free ones, so it must precede the other warps; it and addWarpPair set the linked flags that
// addWormHoles reads. Filling the free slots ends the warp building, as no pair fits afterwards.
constexpr int kChainTries = 35;

// Index 0 is skipped; planets not yet placed hold 0, which no draw from 1 to 199 matches.
bool planetIn(const Geometry& g, uint16_t sector) {
    return std::find(g.planetSectors.begin() + 1, g.planetSectors.end(), sector) !=
           g.planetSectors.end();
}

bool portIn(const Geometry& g, uint16_t sector) {
    return std::find(g.portSectors.begin() + 1, g.portSectors.end(), sector) != g.portSectors.end();
}

}  // namespace

bool Geometry::hasWarp(int from, int to) const {
    const auto& slots = warps[from];
    return std::find(slots.begin(), slots.end(), to) != slots.end();
}

int Geometry::lastFreeSlot(int sector) const {
    for (int slot = 2; slot >= 0; --slot)
        if (warps[sector][slot] == 0) return slot;
    return -1;
}

void placePlanets(Geometry& g, RandomSource& random) {
    for (int planet = 1; planet < kPlanetCount; ++planet) {
        uint16_t x = randomSector(random);
        while (planetIn(g, x)) x = randomSector(random);
        g.planetSectors[planet] = x;
    }
}

bool addWarpPair(Geometry& g, RandomSource& random, int s, int t) {
    if (t == s || t < 1 || t > kSectorCount) return false;
    if (g.hasWarp(s, t) || g.hasWarp(t, s)) return false;
    int slotS = g.lastFreeSlot(s);
    int slotT = g.lastFreeSlot(t);
    if (slotS < 0 || slotT < 0) return false;
    random.reseed();
    g.warps[s][slotS] = static_cast<uint16_t>(t);
    g.warps[t][slotT] = static_cast<uint16_t>(s);
    // The flag passes one step only: sectors already joined to the newly linked one keep theirs
    // unset.
    if (g.linked[s] && !g.linked[t]) g.linked[t] = true;
    if (g.linked[t] && !g.linked[s]) g.linked[s] = true;
    return true;
}

void buildChain(Geometry& g, RandomSource& random) {
    uint16_t cur = g.earthSector();
    uint16_t nxt = randomSector(random);
    while (nxt == cur) nxt = randomSector(random);
    for (;;) {
        g.linked[cur] = true;
        g.linked[nxt] = true;
        // nxt has no warps yet, so nothing is overwritten: a chain 3, 17, 8 leaves sector 17 with
        // {8, 0, 3}.
        g.warps[cur][0] = nxt;
        g.warps[nxt][2] = cur;
        cur = nxt;
        int tries = kChainTries;
        for (;;) {
            nxt = randomSector(random);
            if (!g.linked[nxt]) break;
            random.reseed();
            if (--tries == 0) return;
        }
    }
}

void addLocalWarps(Geometry& g, RandomSource& random) {
    for (int k = 1; k <= kSectorCount; ++k) {
        // All three are drawn before any pairing, because an accepted pair reseeds the generator.
        // With k = 2, a = -3 gives -1, which addWarpPair rejects.
        int a = spread(random, 5);
        int b = spread(random, 20);
        int c = spread(random, 75);
        addWarpPair(g, random, k, k + a);
        addWarpPair(g, random, k, k + b);
        addWarpPair(g, random, k, k + c);
    }
}

void addWormHoles(Geometry& g, RandomSource& random) {
    int last = 0;
    int pending = 0;
    for (;;) {
        int count = 0;
        for (int s = 1; s <= kSectorCount; ++s) {
            if (pending == 0 && !g.linked[s]) continue;
            if (g.lastFreeSlot(s) < 0) continue;
            ++count;
            if (pending == 0) {
                pending = s;
            } else if (pending != s) {
                addWarpPair(g, random, pending, s);
                // Cleared even when the pair was rejected; a leader that met no partner carries
                // over into the next pass instead.
                pending = 0;
            }
        }
        if (count == last) return;
        last = count;
    }
}

void fillFreeSlots(Geometry& g) {
    // Free slots of Earth's own sector end up leading back to itself.
    for (int s = 1; s <= kSectorCount; ++s)
        for (uint16_t& slot : g.warps[s])
            if (slot == 0) slot = g.earthSector();
}

void placePorts(Geometry& g, RandomSource& random) {
    g.portSectors[1] = g.earthSector();
    for (int port = 2; port < kPortCount; ++port) {
        uint16_t x = randomSector(random);
        while (portIn(g, x) || planetIn(g, x)) {
            random.reseed();
            x = randomSector(random);
        }
        g.portSectors[port] = x;
    }
}

}  // namespace vex
