// The reach of the warps from Earth's sector and the report of it, on hand-made maps.
#include "check/warp_check.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "init/initial_records.h"
#include "init/universe_geometry.h"

namespace vex {
namespace {

// Sector k leads to k + 1 (200 to 1) in slot 1, the other slots empty; Earth in sector 1.
SectorTable ring() {
    SectorTable t{};
    for (uint16_t s = 1; s <= kSectorCount; ++s) t[s].warps = {uint16_t(s % 200 + 1), 0, 0};
    t[1].planet = 3;
    return t;
}

std::string report(const std::string& earthLines, const std::string& unlinked, int count) {
    return "Loading warp paths...\n" + earthLines +
           "Checking warps...\n"
           "Scanning for unlinked sectors...\n" +
           unlinked + "\n " + std::to_string(count) + " sectors linked\n";
}

TEST(WarpReport, AllSectorsReachedLeavesTheListEmpty) {
    EXPECT_EQ(warpReport(ring()), report("Earth in 1 \n", "", 200));
}

TEST(WarpReport, ASectorOnlyUnreachedSectorsLeadToIsUnlinked) {
    SectorTable t = ring();
    t[49].warps = {51, 0, 0};  // skips 50 and 60
    t[59].warps = {61, 0, 0};
    t[60].warps = {50, 0, 0};  // 60 leads to 50, 50 back into the reached part
    EXPECT_EQ(warpReport(t), report("Earth in 1 \n", " 50  60 ", 198));
}

TEST(WarpReport, SelfWarpsRepeatsAndWarpsOffTheMapChangeNothing) {
    SectorTable t = ring();
    t[1].warps = {1, 2, 2};
    t[2].warps = {0, 9999, 3};
    t[3].warps = {201, 4, 4};
    EXPECT_EQ(warpReport(t), report("Earth in 1 \n", "", 200));
}

TEST(WarpReport, WithoutEarthNothingIsReached) {
    SectorTable t = ring();
    t[1].planet = 4;
    std::string all;
    for (int s = 1; s <= 200; ++s) all += " " + std::to_string(s) + " ";
    EXPECT_EQ(warpReport(t), report("", all, 0));
}

TEST(WarpReport, EveryEarthIsNamedAndTheLastOneStartsTheWalk) {
    SectorTable t = ring();
    t[19].warps = {21, 0, 0};  // nothing leads into 20, but 20 leads on to 21
    t[20].planet = 3;
    t[10].planet = 3;
    t[1].planet = 0;
    EXPECT_EQ(warpReport(t), report("Earth in 10 \nEarth in 20 \n", "", 200));
    t[20].planet = 0;
    EXPECT_EQ(warpReport(t), report("Earth in 10 \n", " 20 ", 199));
}

// The numbers listed on the line of unlinked sectors, and the count on the last line.
struct Parsed {
    std::vector<uint16_t> earth;
    std::set<uint16_t> unlinked;
    int count = -1;
};

Parsed parse(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    Parsed p;
    std::getline(in, line);
    while (std::getline(in, line) && line.rfind("Earth in ", 0) == 0)
        p.earth.push_back(static_cast<uint16_t>(std::stoi(line.substr(9))));
    std::getline(in, line);  // scanning
    std::getline(in, line);
    std::istringstream numbers(line);
    for (int n; numbers >> n;) p.unlinked.insert(static_cast<uint16_t>(n));
    std::getline(in, line);
    p.count = std::stoi(line);
    return p;
}

TEST(WarpReport, FreshUniversesAreReportedTruly) {
    for (uint64_t seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        MixingRandom random(seed, [seed] { return seed; });
        Geometry g;
        placePlanets(g, random);
        buildChain(g, random);
        addLocalWarps(g, random);
        addWormHoles(g, random);
        fillFreeSlots(g);
        placePorts(g, random);
        SectorTable t{};
        for (uint16_t s = 0; s <= kSectorCount; ++s) t[s] = initialSector(g, s);

        Parsed p = parse(warpReport(t));
        ASSERT_EQ(p.earth, std::vector<uint16_t>{g.earthSector()});
        EXPECT_EQ(p.count + p.unlinked.size(), 200u);
        EXPECT_GE(p.count, 1);
        EXPECT_FALSE(p.unlinked.count(g.earthSector()));
        // The reached part is closed under the warps, and each of its sectors but Earth's has a
        // warp into it from the reached part.
        for (uint16_t s = 1; s <= kSectorCount; ++s) {
            if (p.unlinked.count(s)) continue;
            bool entered = s == g.earthSector();
            for (uint16_t to : t[s].warps) EXPECT_FALSE(p.unlinked.count(to)) << s << "->" << to;
            for (uint16_t from = 1; from <= kSectorCount; ++from)
                if (!p.unlinked.count(from) && from != s)
                    for (uint16_t to : t[from].warps) entered = entered || to == s;
            EXPECT_TRUE(entered) << s;
        }
    }
}

}  // namespace
}  // namespace vex
