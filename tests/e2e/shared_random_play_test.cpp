// Random play on several nodes at once: rounds of two to six callers (now and then the same one
// on two nodes) typing random keys into the built zarn --shared at the same time. No door may
// hang, crash or trip a sanitizer, and the game keeps its invariants.
#include <gtest/gtest.h>

#include "tests/support/bbs_nodes.h"
#include "tests/support/door_fixture.h"
#include "tests/support/invariants.h"
#include "tests/support/monkey.h"
#include "tests/support/soak.h"

namespace vex::test {
namespace {

TEST(SharedRandomPlay, KeepsTheGameWhole) {
    Monkey monkey(7);
    std::mt19937 random(7);
    TempDir dir;
    Universe::basic().save(dir);
    const int rounds = 6 * soakFactor();
    for (int round = 0; round < rounds && !::testing::Test::HasFailure(); ++round) {
        const GameFiles before = GameFiles::read(dir.path());
        BbsNodes bbs(dir.path());
        std::vector<Script> scripts;
        for (int n = 2 + monkey.below(5); n > 0; --n) {
            const std::string caller = monkey.caller();
            const auto blank = caller.find(' ');
            bbs.call(caller.substr(0, blank), caller.substr(blank + 1));
            const std::string keys = monkey.keys();
            Script s;
            for (std::size_t at = 0; at < keys.size();) {
                const std::size_t piece = 1 + static_cast<std::size_t>(monkey.below(8));
                s.push_back(keys.substr(at, piece));
                at += piece;
            }
            scripts.push_back(s);
        }
        const auto codes = bbs.play(scripts, random, 2);
        for (std::size_t i = 0; i < codes.size(); ++i) {
            ASSERT_TRUE(codes[i].has_value()) << "round " << round << ": node " << i + 1 << " hung";
            const int c = *codes[i];
            EXPECT_TRUE(c == 0 || c == 3 || c == 4 || c == 5 || c == 6 || c == 8 || c == 9)
                << "round " << round << ": node " << i + 1 << " ended with " << c;
        }
        EXPECT_EQ(describeBreaches(invariantBreaches(before, GameFiles::read(dir.path()))), "")
            << "round " << round;
    }
}

}  // namespace
}  // namespace vex::test
