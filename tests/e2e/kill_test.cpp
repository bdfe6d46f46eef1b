// The built game killed (SIGKILL) at random moments of scripted sessions: afterwards the game
// directory keeps its invariants and the next start-up works.
#include <gtest/gtest.h>
#include <signal.h>

#include <random>

#include "common/file_names.h"
#include "tests/support/bbs_nodes.h"
#include "tests/support/child_process.h"
#include "tests/support/door_fixture.h"
#include "tests/support/invariants.h"
#include "tests/support/soak.h"

namespace vex::test {
namespace {

const std::string kZarn = std::string(VEX_BIN_DIR) + "/zarn";

// Keys that get a returning player past the login whatever it shows (the alien warning's and
// the information sheet's Enter waits, the lottery answered X), then the commands, then Q Y.
const std::string kLogin = "\r\rX";
const std::string kQuit = "QY";

// The exit code the sanitizers give a program they stopped, so that a report is never taken for
// one of the game's own codes.
constexpr int kSanitizerExitCode = 86;

class KilledAtAnyMoment : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const std::string code = "exitcode=" + std::to_string(kSanitizerExitCode);
        ::setenv("ASAN_OPTIONS", code.c_str(), 1);
        ::setenv("UBSAN_OPTIONS", ("print_stacktrace=1:" + code).c_str(), 1);
    }

    void SetUp() override {
        Universe u = Universe::basic();
        u.players.push_back(makePlayer("Kill Test", "Killer", 1));
        u.players.back().credits = 60000;
        u.players.back().holds = 200;
        u.save(dir);
        dir.write(kDropFile, dropFileText("Kill", "Test", 1, 1, 30));
    }

    ChildProcess::Options zarn() const { return {.program = kZarn, .directory = dir.path()}; }

    // One run of the game with the keys typed at once; killed after `delay` unless it ended by
    // itself before. Returns whether it was killed.
    bool runKilledAfter(const std::string& keys, std::chrono::milliseconds delay) {
        ChildProcess game(zarn());
        game.send(keys);
        game.hangUp();  // once the keys are read, the line is gone
        game.readToEnd(static_cast<int>(delay.count()));  // the output read as it comes
        if (auto code = game.wait(0)) {
            checkOwnEnd(*code);
            return false;
        }
        game.signal(SIGKILL);
        auto code = game.wait(5000);
        EXPECT_TRUE(code.has_value()) << "the killed game did not end";
        if (code && *code != 128 + SIGKILL) {  // it ended by itself just before the signal
            checkOwnEnd(*code);
            return false;
        }
        return true;
    }

    // A run that ends by itself ends with a code its stage allows (and no sanitizer report).
    void checkOwnEnd(int code) {
        EXPECT_TRUE(code == 0 || code == 3 || code == 4 || code == 8 || code == 9)
            << "exit code " << code;
    }

    // The time one whole run of the keys takes when nothing interrupts it.
    std::chrono::milliseconds measure(const std::string& keys) {
        auto start = std::chrono::steady_clock::now();
        ChildProcess game(zarn());
        game.send(keys);
        game.hangUp();
        game.readToEnd(20000);
        auto code = game.wait(1000);
        EXPECT_TRUE(code.has_value()) << "the session did not end";
        if (code) checkOwnEnd(*code);
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
    }

    // Plays the keys `runs` times, each run killed at a random moment of its length, and after
    // each kill checks the invariants and that the next start-up plays a session to its end.
    void killRepeatedly(
        const std::string& keys, int runs, unsigned seed,
        const std::function<void()>& beforeEachRun = [] {}) {
        std::mt19937 random(seed);
        beforeEachRun();
        const auto length = measure(keys);
        std::uniform_int_distribution<long> moment(0, length.count() + length.count() / 4 + 1);
        int kills = 0;
        for (int run = 0; run < runs && !HasFailure(); ++run) {
            beforeEachRun();
            const GameFiles before = GameFiles::read(dir.path());
            if (!runKilledAfter(keys, std::chrono::milliseconds(moment(random)))) continue;
            ++kills;
            checkAfterKill(before, run);
        }
        RecordProperty("kills", kills);
        std::printf("%d of %d runs killed\n", kills, runs);
    }

    // After a kill the game keeps its invariants, and the next start-up (of the caller the drop
    // file names) plays a session to its end. That start-up rolls back what the killed run had
    // not finished (a record it was adding, say), so its end is held against the state before
    // the killed run.
    void checkAfterKill(const GameFiles& before, int run) {
        const GameFiles afterKill = GameFiles::read(dir.path());
        EXPECT_EQ(describeBreaches(invariantBreaches(before, afterKill)), "") << "run " << run;
        ChildProcess next(zarn());
        next.send(kLogin + kQuit);
        next.hangUp();
        next.readToEnd(20000);
        auto code = next.wait(1000);
        ASSERT_TRUE(code.has_value()) << "the start-up after run " << run << " hung";
        checkOwnEnd(*code);
        EXPECT_EQ(describeBreaches(invariantBreaches(before, GameFiles::read(dir.path()))), "")
            << "after run " << run;
    }

    TempDir dir;
};

TEST_F(KilledAtAnyMoment, WhilePlaying) {
    const std::string keys = kLogin + "M2\rS" + "M12\rM11\rM1\rP" + std::string(20, '\r') +
                             "I\rCDFP\r\r\r\rSXQ" + "D0\rF0\r" + "$N" + "N" + kQuit;
    killRepeatedly(keys, 120 * soakFactor(), 1);
}

TEST_F(KilledAtAnyMoment, AsANewPlayerJoins) {
    dir.write(kDropFile, dropFileText("New", "Comer", 1, 1, 30));
    // Each run a new caller: the drop file names someone else, so a record is appended (until
    // the names come round again, long before the game is full).
    int caller = 0;
    killRepeatedly("Newcomer\rY\r\r\rX" + std::string("M2\rIQY"), 60 * soakFactor(), 2, [&] {
        dir.write(kDropFile, dropFileText("Caller", std::to_string(++caller % 100), 1, 1, 30));
    });
}

TEST_F(KilledAtAnyMoment, DuringTheDailyMaintenance) {
    // The Federation's record says the maintenance has not run today, before every run.
    killRepeatedly(kLogin + kQuit, 80 * soakFactor(), 3, [this] {
        std::string players = dir.read(kPlayerFile);
        players[PlayerRecord::kSize + 82] = 0;
        players[PlayerRecord::kSize + 83] = 0;
        dir.write(kPlayerFile, players);
    });
}

// Four nodes of the shared game trade, move and collect around one port; one of them is killed at
// a random moment. The others end as they would (the killed process's locks went with it), the
// game keeps its invariants, and the killed node's caller can come back at once.
TEST_F(KilledAtAnyMoment, OneNodeOfTheSharedGame) {
    constexpr int kNodes = 4;
    Universe u = Universe::basic();
    for (int i = 1; i <= kNodes; ++i) {
        PlayerRecord p = makePlayer("Cap " + std::to_string(i), "Ace " + std::to_string(i), 56);
        p.holds = 20;
        p.credits = 5000;
        u.players.push_back(p);
    }
    u.players.back().sector = 30;
    u.ports[2].owner = static_cast<uint16_t>(u.players.size() - 1);
    u.save(dir);
    Script script;
    for (char k : kLogin + "PYM57\rM56\rPYN!" + kQuit) script.emplace_back(1, k);
    const std::vector<Script> scripts(kNodes, script);
    auto play = [&](std::mt19937& random, std::optional<int> victim, long atMs) {
        BbsNodes bbs(dir.path());
        for (int i = 1; i <= kNodes; ++i) bbs.call("Cap", std::to_string(i));
        if (victim)
            bbs.killAt(static_cast<std::size_t>(*victim),
                       std::chrono::steady_clock::now() + std::chrono::milliseconds(atMs));
        const auto codes = bbs.play(scripts, random, 1);
        bool killed = false;
        for (int i = 0; i < kNodes; ++i) {
            if (!codes[i]) {
                ADD_FAILURE() << "node " << i + 1 << " hung";
                continue;
            }
            if (victim && i == *victim && *codes[i] == 128 + SIGKILL) {
                killed = true;
                continue;
            }
            checkOwnEnd(*codes[i]);
        }
        return killed;
    };
    std::mt19937 random(4);
    const auto start = std::chrono::steady_clock::now();
    play(random, std::nullopt, 0);
    const long length = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
    std::uniform_int_distribution<long> moment(0, length + length / 4 + 1);
    std::uniform_int_distribution<int> node(0, kNodes - 1);
    int kills = 0;
    const int runs = 20 * soakFactor();
    for (int run = 0; run < runs && !HasFailure(); ++run) {
        const GameFiles before = GameFiles::read(dir.path());
        const int victim = node(random);
        if (!play(random, victim, moment(random))) continue;
        ++kills;
        dir.write(kDropFile, dropFileText("Cap", std::to_string(victim + 1), 1, 1, 30));
        checkAfterKill(before, run);
    }
    RecordProperty("kills", kills);
    std::printf("%d of %d runs killed a node\n", kills, runs);
}

}  // namespace
}  // namespace vex::test
