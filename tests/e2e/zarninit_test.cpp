// The built universe generator, run in a temporary game directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/file_names.h"
#include "tests/support/door_fixture.h"
#include "tests/support/generator_headings.h"
#include "tests/support/tool_run.h"

namespace vex {
namespace {

using test::TempDir;

using test::kHeadings;

void expectNewGame(const TempDir& dir) {
    EXPECT_EQ(dir.read(kPlayerFile).size(), 4u * 92);
    EXPECT_EQ(dir.read(kSectorFile).size(), 201u * 20);
    EXPECT_EQ(dir.read(kPlanetFile).size(), 14u * 62);
    EXPECT_EQ(dir.read(kPortFile).size(), 51u * 63);
    EXPECT_FALSE(dir.exists(kLogFile));
    auto players = test::loadPlayers(dir);
    auto planets = test::loadPlanets(dir);
    EXPECT_EQ(players[0].alias.text(), "nobody");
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

TEST(Zarninit, TwiceInARowMakesTwoUniversesAndKeepsOtherFiles) {
    TempDir dir;
    ASSERT_EQ(test::runTool(test::builtProgram("zarninit"), dir.path()).exitCode, 0);
    std::string firstSectors = dir.read(kSectorFile);
    // A game was played meanwhile: players joined, the log and the scores were written.
    dir.write(kPlayerFile, dir.read(kPlayerFile) + std::string(92 * 3, 'p'));
    dir.write(kLogFile, "a log line");
    dir.write(kScoreFile, "scores");
    dir.write("PLYR004.X", "C");

    test::ToolRun second = test::runTool(test::builtProgram("zarninit"), dir.path());
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.out, kHeadings);
    expectNewGame(dir);
    EXPECT_NE(dir.read(kSectorFile), firstSectors);  // seeded from the clock
    EXPECT_EQ(dir.read(kScoreFile), "scores");
    EXPECT_EQ(dir.read("PLYR004.X"), "C");
}

TEST(Zarninit, AFileErrorIsReportedAndFailsTheRun) {
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file(kPlanetFile).c_str(), 0755), 0);
    test::ToolRun run = test::runTool(test::builtProgram("zarninit"), dir.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "zarninit: cannot create PLANETS.DAT: Is a directory\n");
}

}  // namespace
}  // namespace vex
