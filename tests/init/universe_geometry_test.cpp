// The shape of a new universe: planets, chain, local warps, worm holes, fillers and ports.
#include "init/universe_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tests/init/scripted_random.h"

namespace vex {
namespace {

using test::ScriptedRandom;
using test::sectorDraw;

// Stops every slot of every sector from taking a warp, with a value that is no sector.
constexpr uint16_t kBlocked = 999;

Geometry allBlocked() {
    Geometry g;
    for (auto& slots : g.warps) slots = {kBlocked, kBlocked, kBlocked};
    return g;
}

struct Generated {
    Geometry beforeFilling;  // everything up to the worm holes
    Geometry final;
};

Generated generate(uint64_t seed) {
    uint64_t tick = seed * 1000;
    MixingRandom random(seed, [&tick] { return ++tick; });
    Generated out;
    Geometry& g = out.final;
    placePlanets(g, random);
    buildChain(g, random);
    addLocalWarps(g, random);
    addWormHoles(g, random);
    out.beforeFilling = g;
    fillFreeSlots(g);
    placePorts(g, random);
    return out;
}

TEST(UniverseGeometry, InvariantsHoldOverManySeeds) {
    for (uint64_t seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Generated u = generate(seed);
        const Geometry& g = u.final;
        const Geometry& paired = u.beforeFilling;
        uint16_t earth = g.earthSector();

        // Planets: 13 distinct sectors from 1 to 199; planet 0 nowhere.
        EXPECT_EQ(g.planetSectors[0], 0);
        std::set<uint16_t> planets(g.planetSectors.begin() + 1, g.planetSectors.end());
        EXPECT_EQ(planets.size(), 13u);
        EXPECT_GE(*planets.begin(), 1);
        EXPECT_LE(*planets.rbegin(), 199);

        // Warps: sector 0 has none, every other sector three, all to real sectors.
        EXPECT_EQ(g.warps[0], (std::array<uint16_t, 3>{0, 0, 0}));
        for (int s = 1; s <= kSectorCount; ++s) {
            for (int slot = 0; slot < 3; ++slot) {
                uint16_t to = g.warps[s][slot];
                ASSERT_GE(to, 1) << "sector " << s;
                ASSERT_LE(to, kSectorCount) << "sector " << s;
                uint16_t before = paired.warps[s][slot];
                // A filler is a one-way warp to Earth in a slot that was still free.
                if (before == 0) {
                    EXPECT_EQ(to, earth) << "sector " << s;
                    continue;
                }
                EXPECT_EQ(before, to);
                EXPECT_NE(to, s) << "self-warp of sector " << s;
                EXPECT_EQ(std::count(paired.warps[s].begin(), paired.warps[s].end(), to), 1)
                    << "repeated warp " << s << " -> " << to;
                EXPECT_TRUE(paired.hasWarp(to, s)) << "no way back " << to << " -> " << s;
            }
        }
        // The chain leaves Earth in slot 1 and its second sector leads back in slot 3.
        uint16_t second = paired.warps[earth][0];
        EXPECT_EQ(paired.warps[second][2], earth);

        // Ports: 1 in Earth's sector; 2 to 50 in distinct sectors of 1 to 199 without planet.
        EXPECT_EQ(g.portSectors[0], 0);
        EXPECT_EQ(g.portSectors[1], earth);
        std::set<uint16_t> ports(g.portSectors.begin() + 2, g.portSectors.end());
        EXPECT_EQ(ports.size(), 49u);
        EXPECT_GE(*ports.begin(), 1);
        EXPECT_LE(*ports.rbegin(), 199);
        for (uint16_t p : ports) {
            EXPECT_FALSE(planets.count(p)) << "port and planet in sector " << p;
            EXPECT_NE(p, earth);
        }
    }
}

TEST(PlacePlanets, RedrawsATakenSectorWithoutReseeding) {
    // Planets 1 to 13 draw 10, 10 again (taken), then 11 .. 22.
    std::vector<double> script = {sectorDraw(10), sectorDraw(10)};
    for (int s = 11; s <= 22; ++s) script.push_back(sectorDraw(s));
    ScriptedRandom random(script);
    Geometry g;
    placePlanets(g, random);
    EXPECT_EQ(g.planetSectors,
              (std::array<uint16_t, 14>{0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}));
    EXPECT_EQ(random.draws, 14);
    EXPECT_EQ(random.reseeds, 0);
}

TEST(AddWarpPair, RejectsWithoutChangingAnything) {
    struct Case {
        const char* what;
        int s, t;
    };
    Geometry base;
    base.warps[5] = {6, 0, 0};  // 5 -> 6 one way
    base.warps[9] = {1, 2, 3};  // full
    base.linked[5] = true;
    for (Case c :
         {Case{"self", 4, 4}, Case{"below 1", 4, 0}, Case{"below 1", 4, -3},
          Case{"above 200", 199, 201}, Case{"already there", 5, 6}, Case{"already back", 6, 5},
          Case{"source full", 9, 10}, Case{"target full", 10, 9}}) {
        Geometry g = base;
        ScriptedRandom random({});
        EXPECT_FALSE(addWarpPair(g, random, c.s, c.t)) << c.what;
        EXPECT_EQ(g.warps, base.warps) << c.what;
        EXPECT_EQ(g.linked, base.linked) << c.what;
        EXPECT_EQ(random.reseeds, 0) << c.what;
    }
}

TEST(AddWarpPair, UsesTheHighestFreeSlotsReseedsAndSpreadsTheLink) {
    Geometry g;
    g.warps[10] = {11, 0, 12};
    g.warps[20] = {0, 0, 0};
    g.linked[10] = true;
    ScriptedRandom random({});
    EXPECT_TRUE(addWarpPair(g, random, 10, 20));
    EXPECT_EQ(g.warps[10], (std::array<uint16_t, 3>{11, 20, 12}));
    EXPECT_EQ(g.warps[20], (std::array<uint16_t, 3>{0, 0, 10}));
    EXPECT_EQ(random.reseeds, 1);
    EXPECT_TRUE(g.linked[20]);

    // Linked target marks the source; neither linked marks neither.
    g.linked[30] = true;
    EXPECT_TRUE(addWarpPair(g, random, 31, 30));
    EXPECT_TRUE(g.linked[31]);
    EXPECT_TRUE(addWarpPair(g, random, 40, 41));
    EXPECT_FALSE(g.linked[40]);
    EXPECT_FALSE(g.linked[41]);
    // The edges of the map are fine as long as the target lies on it.
    EXPECT_TRUE(addWarpPair(g, random, 1, 200));
}

TEST(BuildChain, WalksNewSectorsUntil35HitsInARow) {
    Geometry g;
    g.planetSectors[kEarth] = 5;
    // 5 (Earth itself, drawn again), 10, 20, 35 hits on the chain, then nothing more is drawn.
    std::vector<double> script = {sectorDraw(5), sectorDraw(10), sectorDraw(20)};
    for (int i = 0; i < 35; ++i) script.push_back(sectorDraw(i % 2 ? 5 : 10));
    // A hit, then a new sector, restarts the count: 34 hits before 30 keep the chain going.
    std::vector<double> longer = {sectorDraw(10), sectorDraw(20)};
    for (int i = 0; i < 34; ++i) longer.push_back(sectorDraw(20));
    longer.push_back(sectorDraw(30));
    for (int i = 0; i < 35; ++i) longer.push_back(sectorDraw(30));

    ScriptedRandom random(script);
    buildChain(g, random);
    EXPECT_EQ(g.warps[5], (std::array<uint16_t, 3>{10, 0, 0}));
    EXPECT_EQ(g.warps[10], (std::array<uint16_t, 3>{20, 0, 5}));
    EXPECT_EQ(g.warps[20], (std::array<uint16_t, 3>{0, 0, 10}));
    EXPECT_EQ(random.draws, 38);
    EXPECT_EQ(random.reseeds, 35);
    for (int s = 1; s <= kSectorCount; ++s) EXPECT_EQ(g.linked[s], s == 5 || s == 10 || s == 20);

    Geometry h;
    h.planetSectors[kEarth] = 5;
    ScriptedRandom more(longer);
    buildChain(h, more);
    EXPECT_EQ(h.warps[20], (std::array<uint16_t, 3>{30, 0, 10}));
    EXPECT_EQ(h.warps[30], (std::array<uint16_t, 3>{0, 0, 20}));
    EXPECT_EQ(more.reseeds, 34 + 35);
}

TEST(AddLocalWarps, PairsEachSectorWithItsNeighboursAndDropsTargetsOffTheMap) {
    // a = +1, b = 0 (the sector itself), c = 0 for every sector: a plain line 1 - 2 - ... - 200,
    // and sector 200's target 201 is dropped.
    ScriptedRandom random({0.3, 0.0, 0.0, 0.0, 0.0, 0.0}, true);
    Geometry g;
    addLocalWarps(g, random);
    EXPECT_EQ(random.draws, 6 * 200);
    EXPECT_EQ(random.reseeds, 199);
    EXPECT_EQ(g.warps[1], (std::array<uint16_t, 3>{0, 0, 2}));
    for (int k = 2; k <= 199; ++k)
        ASSERT_EQ(g.warps[k], (std::array<uint16_t, 3>{0, static_cast<uint16_t>(k + 1),
                                                       static_cast<uint16_t>(k - 1)}))
            << k;
    EXPECT_EQ(g.warps[200], (std::array<uint16_t, 3>{0, 0, 199}));

    // From sector 1, a = -4 and c = -74 lead off the map and b = +19 lands (draws a, b, c);
    // every other sector spreads by 0, onto itself.
    std::vector<double> script = {0.0, 0.999, 0.99, 0.0, 0.0, 0.999};
    script.resize(6 * 200, 0.0);
    ScriptedRandom offTheMap(script);
    Geometry h;
    addLocalWarps(h, offTheMap);
    EXPECT_EQ(h.warps[1], (std::array<uint16_t, 3>{0, 0, 20}));
    EXPECT_EQ(h.warps[20], (std::array<uint16_t, 3>{0, 0, 1}));
    EXPECT_EQ(offTheMap.reseeds, 1);
}

// Opens one free slot in each of the given sectors of a blocked map; marks the linked ones.
Geometry openSlots(std::initializer_list<std::pair<int, bool>> sectors) {
    Geometry g = allBlocked();
    for (auto [s, linked] : sectors) {
        g.warps[s][2] = 0;
        g.linked[s] = linked;
    }
    return g;
}

TEST(AddWormHoles, PairsFreeSectorsBehindALinkedOne) {
    struct Case {
        const char* what;
        Geometry g;
        std::vector<std::pair<int, int>> holes;  // pairs joined, in slot 3 of both
        std::vector<int> stillFree;
    };
    Geometry blockedPair = openSlots({{10, true}, {20, true}, {30, true}});
    blockedPair.warps[10][0] = 20;  // 10 and 20 already joined both ways
    blockedPair.warps[20][0] = 10;
    Geometry twoFree = openSlots({{10, true}, {20, false}});
    twoFree.warps[10][1] = 0;
    Case cases[] = {
        {"a linked sector leads the next free one",
         openSlots({{10, true}, {20, false}, {30, true}, {40, false}}),
         {{10, 20}, {30, 40}},
         {}},
        {"free sectors before any linked one wait",
         openSlots({{5, false}, {7, true}}),
         {{7, 5}},
         {}},
        {"an unlinked sector alone stays free", openSlots({{5, false}}), {}, {5}},
        {"a rejected pair lets the next linked sector lead",
         std::move(blockedPair),
         {{30, 10}},
         {20}},
        {"a sector does not pair with itself", std::move(twoFree), {{10, 20}}, {10}},
    };
    for (Case& c : cases) {
        Geometry g = c.g;
        ScriptedRandom random({});
        addWormHoles(g, random);
        Geometry expected = c.g;
        for (auto [a, b] : c.holes) {
            expected.warps[a][expected.lastFreeSlot(a)] = static_cast<uint16_t>(b);
            expected.warps[b][expected.lastFreeSlot(b)] = static_cast<uint16_t>(a);
            expected.linked[a] = expected.linked[b] = true;
        }
        EXPECT_EQ(g.warps, expected.warps) << c.what;
        EXPECT_EQ(g.linked, expected.linked) << c.what;
        EXPECT_EQ(random.reseeds, static_cast<int>(c.holes.size())) << c.what;
        for (int s : c.stillFree) EXPECT_GE(g.lastFreeSlot(s), 0) << c.what << ": " << s;
    }
}

TEST(FillFreeSlots, SendsEveryFreeSlotToEarthEarthsOwnIncluded) {
    Geometry g;
    g.planetSectors[kEarth] = 50;
    g.warps[50] = {51, 0, 0};
    g.warps[51] = {0, 52, 50};
    fillFreeSlots(g);
    EXPECT_EQ(g.warps[0], (std::array<uint16_t, 3>{0, 0, 0}));
    EXPECT_EQ(g.warps[50], (std::array<uint16_t, 3>{51, 50, 50}));
    EXPECT_EQ(g.warps[51], (std::array<uint16_t, 3>{50, 52, 50}));
    EXPECT_EQ(g.warps[200], (std::array<uint16_t, 3>{50, 50, 50}));
}

TEST(PlacePorts, RedrawsSectorsWithAPlanetOrAPortAfterReseeding) {
    Geometry g;
    g.planetSectors = {0, 7, 8, 3, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    // Port 2 draws Earth's sector (planet and port 1), a planet sector, then 100; port 3 draws
    // 100 (port 2's); the rest take 101 to 148 at the first draw.
    std::vector<double> script = {sectorDraw(3), sectorDraw(12), sectorDraw(100), sectorDraw(100),
                                  sectorDraw(101)};
    for (int s = 102; s <= 148; ++s) script.push_back(sectorDraw(s));
    ScriptedRandom random(script);
    placePorts(g, random);
    EXPECT_EQ(g.portSectors[0], 0);
    EXPECT_EQ(g.portSectors[1], 3);
    EXPECT_EQ(g.portSectors[2], 100);
    for (int p = 3; p <= 50; ++p) EXPECT_EQ(g.portSectors[p], 98 + p) << p;
    EXPECT_EQ(random.reseeds, 3);
}

}  // namespace
}  // namespace vex
