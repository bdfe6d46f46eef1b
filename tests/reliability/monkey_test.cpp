// Random play: thousands of sessions of random keys and lines, by a handful of callers, over many
// simulated days. No session may crash, trip a sanitizer or break the game directory's
// invariants.
#include "tests/support/monkey.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "init/generator.h"
#include "tests/support/invariants.h"
#include "tests/support/session_scripts.h"
#include "tests/support/soak.h"

namespace vex::test {
namespace {

// Days from 1 March: month and day of the month, the weekday moving on with them.
ClockReading dayTime(int dayNumber, Monkey& m) {
    static constexpr int kMonthLength[] = {31, 30, 31, 30, 31, 31, 30, 31, 30, 31, 31, 28};
    int month = 3, day = 1 + dayNumber;
    for (int i = 0; day > kMonthLength[i % 12]; ++i) {
        day -= kMonthLength[i % 12];
        month = month % 12 + 1;
    }
    return ClockReading{2026,
                        static_cast<uint8_t>(month),
                        static_cast<uint8_t>(day),
                        static_cast<uint8_t>((dayNumber + 0) % 7),
                        static_cast<uint8_t>(m.below(24)),
                        static_cast<uint8_t>(m.below(60)),
                        static_cast<uint8_t>(m.below(60)),
                        static_cast<uint8_t>(m.below(100))};
}

// Plays `sessions` random sessions on the universe, a new day every few sessions; returns the
// number of days played.
int play(const Universe& universe, unsigned seed, int sessions) {
    Monkey monkey(seed);
    MemoryGame game;
    universe.save(game.files);
    int day = 0;
    for (int s = 0; s < sessions && !::testing::Test::HasFailure(); ++s) {
        if (monkey.below(4) == 0) ++day;
        const std::string caller = monkey.caller();
        const auto blank = caller.find(' ');
        const int line = monkey.below(8) == 0 ? 0 : 1 + monkey.below(4);
        const std::string drop = dropFileText(caller.substr(0, blank), caller.substr(blank + 1),
                                              line, monkey.below(3), 3 + monkey.below(40));
        const std::string keys = monkey.keys();
        const GameFiles before = GameFiles::read(game.files);
        const int code = game.play(drop, keys, dayTime(day, monkey));
        EXPECT_TRUE(code == 0 || code == 3 || code == 4 || code == 6 || code == 8 || code == 9)
            << "session " << s << ": exit code " << code;
        EXPECT_EQ(describeBreaches(invariantBreaches(before, GameFiles::read(game.files))), "")
            << "session " << s << " by " << caller << ", keys " << visible(keys);
    }
    return day + 1;
}

// A universe as the generator makes it, drawn from a fixed seed.
Universe generated(unsigned seed) {
    TempDir dir;
    MixingRandom random(seed, [] { return uint64_t{0}; });
    std::ostringstream console;
    generateUniverse(dir.path(), random, console);
    return Universe{loadPlayers(dir), loadSectors(dir), loadPlanets(dir), loadPorts(dir)};
}

class RandomPlay : public ::testing::TestWithParam<unsigned> {};

// Seeds 1 and 2 play on generated universes, 3 on the scripts' universe with two rich players,
// 4 on the hand-made basic one.
TEST_P(RandomPlay, KeepsTheGameWhole) {
    const int sessions = 400 * soakFactor();
    const unsigned seed = GetParam();
    const Universe universe = seed <= 2   ? generated(seed)
                              : seed == 3 ? scriptUniverse()
                                          : Universe::basic();
    const int days = play(universe, seed, sessions);
    std::printf("%d sessions over %d days\n", sessions, days);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomPlay, ::testing::Values(1u, 2u, 3u, 4u));

}  // namespace
}  // namespace vex::test
