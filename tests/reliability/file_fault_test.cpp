// The n-th file operation of a scripted session fails, for every n: the session goes on or ends
// as its stage allows, nothing is retried, nothing crashes, and the game directory keeps its
// invariants (no record half written, none lost).
#include <gtest/gtest.h>

#include <set>

#include "tests/support/faulty_file_system.h"
#include "tests/support/invariants.h"
#include "tests/support/session_scripts.h"

namespace vex::test {
namespace {

struct FaultPass {
    const char* name;
    unsigned kinds;  // the operations counted and made to fail
    FaultMode mode;
};

// Fails the n-th operation of the pass's kinds in the script, for every n; returns the number of
// fault points tried.
int injectEverywhere(const SessionScript& script, const FaultPass& pass) {
    MemoryGame game;
    setUpGame(game, script);
    long total = 0;
    {
        FaultyFileSystem counter(game.files, pass.kinds);
        game.platform.interposeFiles(&counter);
        EXPECT_EQ(playScript(game, script), script.exitCode);
        total = counter.operations();
    }
    // A read that fails in the search for the caller makes a returning player new (9 at the
    // alias prompt when the keys do not fit it).
    const std::set<int> allowed = {0, 3, 4, 8, 9, script.exitCode};
    int points = 0;
    for (long n = 1; n <= total; ++n) {
        setUpGame(game, script);
        const GameFiles before = GameFiles::read(game.files);
        FaultyFileSystem faulty(game.files, pass.kinds);
        game.platform.interposeFiles(&faulty);
        game.onKey = [&faulty](uint8_t) { faulty.newStep(); };
        faulty.failAt(n, pass.mode);
        const int code = playScript(game, script);
        game.onKey = nullptr;
        ++points;
        EXPECT_TRUE(allowed.contains(code)) << pass.name << " " << n << ": exit code " << code;
        EXPECT_FALSE(faulty.retried()) << pass.name << " " << n << " was tried again";
        EXPECT_EQ(describeBreaches(invariantBreaches(before, GameFiles::read(game.files))), "")
            << pass.name << " " << n;
        if (::testing::Test::HasFailure()) break;
    }
    return points;
}

const FaultPass kPasses[] = {
    {"write", kDataWrite | kLogWrite | kFlagCreate | kFlagRemove | kOtherWrite, FaultMode::Refuse},
    {"short write", kDataWrite | kLogWrite | kOtherWrite, FaultMode::Short},
    {"read", kDataRead, FaultMode::Refuse},
    // A sync that fails stops the session at its next key wait, as a lost line does.
    {"sync", kSync, FaultMode::Refuse},
};

// One test per script, so that they run side by side.
class FileFaults : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FileFaults, AtEveryReadAndWrite) {
    const SessionScript& script = sessionScripts()[GetParam()];
    for (const FaultPass& pass : kPasses) {
        const int points = injectEverywhere(script, pass);
        std::printf("%s: %d %s faults injected\n", script.name.c_str(), points, pass.name);
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, FileFaults,
                         ::testing::Range(std::size_t{0}, sessionScripts().size()));

}  // namespace
}  // namespace vex::test
