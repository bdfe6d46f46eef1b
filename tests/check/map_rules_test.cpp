// The map's drawing rules: owners' colours, the size of forces, ports' trade, the lines between
// sectors and the text put into labels.
#include "check/map_rules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vex {
namespace {

// The hue of "#rrggbb" in degrees.
double hueOf(const std::string& colour) {
    const double r = std::stoi(colour.substr(1, 2), nullptr, 16) / 255.0;
    const double g = std::stoi(colour.substr(3, 2), nullptr, 16) / 255.0;
    const double b = std::stoi(colour.substr(5, 2), nullptr, 16) / 255.0;
    const double high = std::max({r, g, b}), low = std::min({r, g, b});
    if (high == low) return 0;
    double h = high == r   ? std::fmod((g - b) / (high - low), 6)
               : high == g ? (b - r) / (high - low) + 2
                           : (r - g) / (high - low) + 4;
    return std::fmod(h * 60 + 360, 360);
}

// Any dozen players in a row (as a game's players come) lie well apart in hue, and no colour of
// sectors or forces comes near the red of the unreached.
TEST(MapRules, OwnersColoursLieApartAndNoneIsNearTheUnreachedRed) {
    EXPECT_EQ(ownerColour(0), "");
    EXPECT_EQ(ownerColour(1), "#9ecae1");
    EXPECT_EQ(ownerColour(4), "#e5cc99");
    for (uint16_t first = kFirstShip; first + 11 <= kLastShip; ++first)
        for (uint16_t a = first; a < first + 12; ++a)
            for (uint16_t b = a + 1; b < first + 12; ++b) {
                const double apart = std::fabs(hueOf(ownerColour(a)) - hueOf(ownerColour(b)));
                EXPECT_GE(apart, 10) << a << " and " << b;
            }
    for (unsigned player = 1; player <= 65535; ++player) {
        const std::string fill = ownerColour(static_cast<uint16_t>(player));
        const std::string forces = forcesColour(static_cast<uint16_t>(player));
        ASSERT_EQ(fill.size(), 7u) << player;
        EXPECT_NE(fill, forces) << player;
        for (const std::string& c : {fill, forces}) {
            const double hue = hueOf(c);
            EXPECT_TRUE(hue >= 30 && hue <= 330) << player << " " << c;
        }
    }
    EXPECT_EQ(forcesColour(0), "#909090");
}

TEST(MapRules, ForcesGrowAStepForEveryTenfold) {
    struct Case {
        uint16_t count;
        int steps;
    };
    for (Case c : {Case{0, 0},
                   {1, 1},
                   {9, 1},
                   {10, 2},
                   {99, 2},
                   {100, 3},
                   {999, 3},
                   {1000, 4},
                   {9999, 4},
                   {10000, 5},
                   {65535, 5}})
        EXPECT_EQ(forceSteps(c.count), c.steps) << c.count;
}

TEST(MapRules, APortsTradeReadsOreOrganicsEquipment) {
    struct Case {
        const char* modes;
        const char* code;
    };
    for (Case c : {Case{"BBS", "BBS"}, {"SSB", "SSB"}, {"SBB", "SBB"}, {"B\0x", "B??"}}) {
        PortRecord port;
        port.ore.mode = static_cast<uint8_t>(c.modes[0]);
        port.organics.mode = static_cast<uint8_t>(c.modes[1]);
        port.equipment.mode = static_cast<uint8_t>(c.modes[2]);
        EXPECT_EQ(tradeCode(port), c.code);
    }
}

TEST(MapRules, OneLinePerPairOfSectorsAWarpJoins) {
    SectorTable t{};
    t[1].warps = {2, 3, 1};       // 1 <-> 2 both ways, 1 -> 3 one way, a warp to itself
    t[2].warps = {1, 1, 0};       // the way back, twice, and an empty slot
    t[3].warps = {3, 201, 9999};  // nothing but warps off the map
    t[10].warps = {85, 84, 0};    // 74 apart is local, 75 a worm hole
    t[84].warps = {10, 0, 0};
    t[85].warps = {10, 0, 0};
    t[200].warps = {199, 0, 0};
    EXPECT_EQ(warpLines(t), (std::vector<WarpLine>{{1, 2, true, false},
                                                   {1, 3, false, false},
                                                   {10, 85, true, true},
                                                   {10, 84, true, false},
                                                   {200, 199, false, false}}));
}

TEST(MapRules, LabelTextKeepsMarkupAndStrangeBytesOut) {
    struct Case {
        std::string in;
        std::string out;
    };
    for (const Case& c :
         {Case{"Ann Smith", "Ann Smith"}, Case{"<b>&\"x\"", "&lt;b&gt;&amp;&quot;x&quot;"},
          Case{"a\\Nb", "a&#92;Nb"},
          Case{"\x81"
               "bc\x7f",
               "\xef\xbf\xbd"
               "bc\xef\xbf\xbd"}})
        EXPECT_EQ(labelText(c.in), c.out) << c.in;
    EXPECT_EQ(shortened("Venus", 20), "Venus");
    EXPECT_EQ(shortened("The Imperial Martian Space Navy", 20), "The Imperial Mart...");
}

}  // namespace
}  // namespace vex
