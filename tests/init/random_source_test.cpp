// The generator's random source and the sector and spread draws made from it.
#include "init/random_source.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "tests/init/scripted_random.h"

namespace vex {
namespace {

// Draws from the caller's source and moves it on, so a second call continues the sequence.
std::vector<double> take(RandomSource& random, int n) {
    std::vector<double> out;
    for (int i = 0; i < n; ++i) out.push_back(random.fraction());
    return out;
}

// A clock that stands still, so that differences between sequences must come from the seed or the
// state.
MixingRandom::Clock fixedClock(uint64_t reading) {
    return [reading] { return reading; };
}

TEST(MixingRandom, FractionsAreUniformInTheHalfOpenUnitRange) {
    MixingRandom random(1, fixedClock(0));
    std::array<int, 10> tenths{};
    // Each tenth should get about 2000 of the 20000 draws. The range checks are fatal because a
    // value of 1.0 would index past the ten counters.
    for (double r : take(random, 20000)) {
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        ++tenths[static_cast<int>(r * 10)];
    }
    for (int n : tenths) EXPECT_NEAR(n, 2000, 200);
}

TEST(MixingRandom, ASeedGivesOneSequenceAndOtherSeedsOthers) {
    MixingRandom a(42, fixedClock(0)), b(42, fixedClock(0)), c(43, fixedClock(0));
    std::vector<double> first = take(a, 50);
    EXPECT_EQ(first, take(b, 50));
    EXPECT_NE(first, take(c, 50));
}

// The reading itself is the seed. The clocks of a and b differ, yet their sequences agree, so
// plain draws do not depend on the clock.
TEST(MixingRandom, FromClockSeedsWithTheReading) {
    MixingRandom a = MixingRandom::fromClock(fixedClock(1000));
    MixingRandom b(1000, fixedClock(0));
    MixingRandom c = MixingRandom::fromClock(fixedClock(1001));
    std::vector<double> first = take(a, 20);
    EXPECT_EQ(first, take(b, 20));
    EXPECT_NE(first, take(c, 20));
}

TEST(MixingRandom, ReseedMixesTheClockIntoTheStateInsteadOfRestarting) {
    // The same clock reading must not bring two different states to the same sequence, and a
    // retry loop that re-seeds between draws with a clock that has not moved must still see
    // new values.
    MixingRandom a(1, fixedClock(777)), b(2, fixedClock(777));
    // Had reseed simply started over from the clock, both would now be in the state for 777 and
    // give equal draws.
    a.reseed();
    b.reseed();
    EXPECT_NE(take(a, 20), take(b, 20));

    MixingRandom same(5, fixedClock(777));
    std::set<double> seen;
    for (int i = 0; i < 1000; ++i) {
        same.reseed();
        seen.insert(same.fraction());
    }
    EXPECT_EQ(seen.size(), 1000u);

    // And the clock's reading counts.
    MixingRandom early(9, fixedClock(1)), late(9, fixedClock(2));
    early.reseed();
    late.reseed();
    EXPECT_NE(take(early, 20), take(late, 20));
}

TEST(RandomDraws, SectorsRunFrom1To199) {
    // The lowest and highest fractions must stay on the map: 0.999999 * 199 is just under 199, cut
    // to 198, plus 1 gives 199.
    test::ScriptedRandom edges({0.0, 0.999999, 0.5});
    EXPECT_EQ(randomSector(edges), 1);
    EXPECT_EQ(randomSector(edges), 199);
    EXPECT_EQ(randomSector(edges), 100);  // floor(99.5) + 1

    MixingRandom random(3, fixedClock(0));
    std::set<uint16_t> sectors;
    // About 100 draws for each sector, enough for all 199 to turn up.
    for (int i = 0; i < 20000; ++i) sectors.insert(randomSector(random));
    EXPECT_EQ(sectors.size(), 199u);
    EXPECT_EQ(*sectors.begin(), 1);
    EXPECT_EQ(*sectors.rbegin(), 199);
}

TEST(RandomDraws, SpreadIsTheDifferenceOfTwoFreshDraws) {
    struct Case {
        double r1, r2;
        int width, spread;
    };
    // Results are cut toward zero: 0 and 0.999 at width 5 give -4, not -5. With 0.1 and 0.9 at
    // width 75 the difference is -0.8 * 75 = -60. The spread so stays within width - 1 on either
    // side.
    for (Case c : {Case{0.0, 0.0, 5, 0}, Case{0.999, 0.0, 5, 4}, Case{0.0, 0.999, 5, -4},
                   Case{0.5, 0.25, 20, 5}, Case{0.1, 0.9, 75, -60}}) {
        test::ScriptedRandom random({c.r1, c.r2});
        EXPECT_EQ(spread(random, c.width), c.spread) << c.r1 << " " << c.r2 << " " << c.width;
        EXPECT_EQ(random.draws, 2);
    }

    MixingRandom random(4, fixedClock(0));
    std::set<int> seen;
    for (int i = 0; i < 20000; ++i) seen.insert(spread(random, 5));
    EXPECT_EQ(seen, (std::set<int>{-4, -3, -2, -1, 0, 1, 2, 3, 4}));
}

}  // namespace
}  // namespace vex
