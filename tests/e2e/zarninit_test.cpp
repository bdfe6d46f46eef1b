// The built universe generator, run in a temporary game directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <thread>

#include "common/file_names.h"
#include "init/command_line.h"
#include "init/new_universe.h"
#include "tests/support/child_process.h"
#include "tests/support/door_fixture.h"
#include "tests/support/generator_headings.h"
#include "tests/support/tool_run.h"

namespace vex {
namespace {

using test::TempDir;

using test::kHeadings;

// Checks the shape of a fresh universe rather than its bytes, since two runs give different
// sectors: 4 players of 92 bytes make 368, 201 sectors of 20 make 4020, and so on. It holds after
// a replacement too, because the old log must have left the game directory by then.
void expectNewGame(const TempDir& dir) {
    EXPECT_EQ(dir.read(kPlayerFile).size(), 4u * 92);
    EXPECT_EQ(dir.read(kSectorFile).size(), 201u * 20);
    EXPECT_EQ(dir.read(kPlanetFile).size(), 14u * 62);
    EXPECT_EQ(dir.read(kPortFile).size(), 51u * 63);
    EXPECT_FALSE(dir.exists(kLogFile));
    auto players = test::loadPlayers(dir);
    auto planets = test::loadPlanets(dir);
    EXPECT_EQ(players[0].alias.text(), "nobody");
    // Ties two files together: the first player's record must name the sector that the fourth
    // planet's record holds, which sizes alone would not show.
    EXPECT_EQ(players[0].sector, planets[3].sector);
}

TEST(Zarninit, MakesAGameInAnEmptyDirectory) {
    TempDir dir;
    test::ToolRun run = test::runTool(test::builtProgram("zarninit"), dir.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, kHeadings);
    EXPECT_EQ(run.err, "");
    expectNewGame(dir);
}

TEST(Zarninit, TwiceInARowMakesTwoUniversesKeepsTheFirstAndOtherFiles) {
    TempDir dir;
    ASSERT_EQ(test::runTool(test::builtProgram("zarninit"), dir.path()).exitCode, 0);
    // A game was played meanwhile: players joined, the log and the scores were written.
    dir.write(kPlayerFile, dir.read(kPlayerFile) + std::string(92 * 3, 'p'));
    // The player file now holds 4 + 3 = 7 records, so a kept copy can't be mistaken for a newly
    // made file of 4.
    dir.write(kLogFile, "a log line");
    dir.write(kScoreFile, "scores");
    dir.write("PLYR004.X", "C");
    // Read before the second run, which replaces these files. The keys are the paths expected
    // afterwards, and the scores and PLYR004.X are left out because they must stay where they are.
    std::map<std::string, std::string> played;
    for (const char* name : {kPlayerFile, kSectorFile, kPlanetFile, kPortFile, kLogFile})
        played[std::string(kKeptGameFolder) + "/" + name] = dir.read(name);

    test::ToolRun second = test::runTool(test::builtProgram("zarninit"), dir.path());
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.out, kHeadings);
    EXPECT_EQ(second.err, "");
    expectNewGame(dir);
    EXPECT_NE(dir.read(kSectorFile), played.at("ZARNINIT.OLD/SECTORS.DAT"));  // from the clock
    EXPECT_EQ(dir.read(kScoreFile), "scores");
    EXPECT_EQ(dir.read("PLYR004.X"), "C");
    std::map<std::string, std::string> kept;
    for (const auto& [name, bytes] : dir.snapshot())
        if (name.starts_with("ZARNINIT.OLD/") && !name.ends_with("/")) kept[name] = bytes;
    // Equality of the whole maps fails on a file missing from the kept folder as well as on an
    // extra one moved there.
    EXPECT_EQ(kept, played);
}

// Only no argument makes a universe: anything else leaves the directory as it was, down to the
// lock file.
TEST(Zarninit, ArgumentsOtherThanNoneOnlyTellHowItIsUsed) {
    // Help is given with exit code 0 only when --help or -h stands alone; "--help now" is refused
    // with 2, like an unknown word or an empty argument. Each list needs at least one entry, as
    // the trace below reads the first.
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
    } cases[] = {{{"--help"}, 0}, {{"-h"}, 0}, {{"--hlep"}, 2},        {{"help"}, 2},
                 {{"-"}, 2},      {{""}, 2},   {{"--help", "now"}, 2}, {{"/tmp"}, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        TempDir dir;
        dir.write(kPlayerFile, "players");
        dir.write(kSectorFile, "sectors");
        dir.write(kLogFile, "log");
        const auto before = dir.snapshot();
        test::ToolRun run = test::runTool(test::builtProgram("zarninit"), dir.path(), c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        // The same usage text goes to standard output when it was asked for and to standard error
        // when the arguments were wrong; the other stream stays empty.
        EXPECT_EQ(run.out, c.exitCode == 0 ? kInitUsage : "");
        EXPECT_EQ(run.err, c.exitCode == 0 ? "" : kInitUsage);
        EXPECT_EQ(dir.snapshot(), before);
    }
}

// A game of an earlier universe, as players left it.
void playedGame(const TempDir& dir) {
    // Nine players and 15 planets differ in size from a new game's 4 and 14, but sectors and ports
    // have exactly a new game's sizes, so only their filler bytes tell them apart.
    dir.write(kPlayerFile, std::string(92 * 9, 'p'));
    dir.write(kSectorFile, std::string(20 * 201, 's'));
    dir.write(kPlanetFile, std::string(62 * 15, 'l'));
    dir.write(kPortFile, std::string(63 * 51, 'o'));
    dir.write(kLogFile, "\r\n03-05 09:07 Ace logged in for play");
}

// The old game byte for byte, or the new one whole with the old one kept: nothing in between,
// and no new file left under its other name.
void expectOldOrNewGame(const TempDir& dir, const std::map<std::string, std::string>& old) {
    // The lock file is dropped because a run may leave it behind in either outcome, while the old
    // snapshot was taken before any run.
    auto now = dir.snapshot();
    now.erase(kLockFile);
    if (now == old) return;
    expectNewGame(dir);
    std::map<std::string, std::string> kept;
    for (const auto& [name, bytes] : old) kept[std::string(kKeptGameFolder) + "/" + name] = bytes;
    kept[std::string(kKeptGameFolder) + "/"] = "";
    // With the four new files taken out, only the kept folder and its contents may remain, so any
    // leftover temporary file breaks the comparison.
    for (const char* name : {kPlayerFile, kSectorFile, kPlanetFile, kPortFile}) now.erase(name);
    EXPECT_EQ(now, kept);
}

// The console closed by its reader (zarninit | head -1) before the last heading.
TEST(Zarninit, AConsoleClosedPartWayLeavesTheOldGame) {
    TempDir dir;
    playedGame(dir);
    const auto before = dir.snapshot();
    int out[2];
    // Close-on-exec keeps the spare pipe descriptors out of the generator; the copy that dup2
    // makes on standard output doesn't inherit the flag and stays open. The read end is closed
    // before the fork, so no process can read and a write to the pipe raises SIGPIPE.
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    ::close(out[0]);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGPIPE, SIG_DFL);
        ::dup2(out[1], STDOUT_FILENO);
        // Codes 126 and 127 are ordinary exits, so a failed chdir or exec can't pass for the death
        // by SIGPIPE expected below.
        if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
        const std::string program = test::builtProgram("zarninit");
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
    auto after = dir.snapshot();
    after.erase(kLockFile);
    EXPECT_EQ(after, before);
}

// Stopped by a signal at any moment of its run, the generator leaves the old game or the new one.
TEST(Zarninit, ASignalAtAnyMomentLeavesTheOldGameOrTheNew) {
    // The fixed seed repeats the same series of delays, though scheduling still shifts where each
    // signal lands.
    std::mt19937 random(23);
    std::map<int, int> endings;
    for (int run = 0; run < 40; ++run) {
        TempDir dir;
        playedGame(dir);
        const auto before = dir.snapshot();
        test::ChildProcess p({.program = test::builtProgram("zarninit"), .directory = dir.path()});
        ASSERT_TRUE(p.started());
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40000)(random)));
        // Even runs get SIGTERM and odd ones SIGINT, 20 of each; an interrupted run then reports
        // 128 + 15 = 143 or 128 + 2 = 130, and one that completes reports 0.
        const int sig = run % 2 == 0 ? SIGTERM : SIGINT;
        p.signal(sig);
        p.readToEnd();
        std::optional<int> code = p.wait();
        ASSERT_TRUE(code.has_value());
        EXPECT_TRUE(*code == 0 || *code == 128 + sig) << *code;
        ++endings[*code];
        // Either universe is accepted whatever the exit code was; only a mixture fails.
        expectOldOrNewGame(dir, before);
    }
    // The split between endings depends on timing, so it is recorded with the test's results and
    // not asserted.
    for (const auto& [code, count] : endings)
        RecordProperty("ended with " + std::to_string(code), count);
}

TEST(Zarninit, AFileErrorIsReportedAndFailsTheRun) {
    TempDir dir;
    // A directory standing where the planet file belongs makes the replacement fail. The empty
    // output below shows that the error comes before the first heading is printed.
    ASSERT_EQ(::mkdir(dir.file(kPlanetFile).c_str(), 0755), 0);
    test::ToolRun run = test::runTool(test::builtProgram("zarninit"), dir.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "zarninit: cannot replace PLANETS.DAT: Is a directory\n");
}

}  // namespace
}  // namespace vex
