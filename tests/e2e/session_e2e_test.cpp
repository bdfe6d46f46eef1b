// The built game program over pipes: a new player is created, and the next run finds him.
#include <gtest/gtest.h>

#include "common/file_names.h"
#include "door/world/ranking.h"
#include "tests/support/child_process.h"
#include "tests/support/door_fixture.h"
#include "tests/support/program_run.h"
#include "tests/support/session_checks.h"

namespace vex {
namespace {

using test::contains;

TEST(Session, ANewPlayerIsCreatedAndFoundAgainByTheNextRun) {
    test::TempDir dir;
    test::Universe::basic().save(dir);
    dir.write(kDropFile, test::dropFileText("Jane", "Doe", 1, 1, 45));
    const std::string zarn = VEX_BIN_DIR "/zarn";

    // Keys that fit a day with or without the alien warning: on a plain day the second Enter
    // declines the lottery and the N is a command.
    test::ProgramRun first = test::runProgram(zarn, dir.path(), "Zed\rY\r\rNQY");
    ASSERT_FALSE(first.timedOut);
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_TRUE(contains(first.output, "I can't find your records so you must be a new player."));
    std::vector<PlayerRecord> players = test::loadPlayers(dir);
    ASSERT_GE(players.size(), 5u);
    const PlayerRecord& zed = players.back();
    EXPECT_EQ(zed.realName.text(), "Jane Doe");
    EXPECT_EQ(zed.alias.text(), "Zed");
    EXPECT_NE(zed.sector, 0);

    test::ProgramRun second = test::runProgram(zarn, dir.path(), "\r\rNQY");
    ASSERT_FALSE(second.timedOut);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(contains(second.output, "Welcome back, Zed"));
    EXPECT_FALSE(contains(second.output, "new player"));
    EXPECT_EQ(test::loadPlayers(dir).size(), players.size());
    const std::string log = dir.read(kLogFile);
    EXPECT_TRUE(contains(log, " New player: Zed\r\n"));
    EXPECT_TRUE(log.ends_with(" Zed logged in for play"));
    EXPECT_TRUE(contains(dir.read(kScoreFile), "        Zed\r\n"));
}

// A caller who confirms Q and drops the line at once: the ranking is gone with the line, but
// SCORES.DAT still gets the whole of it.
TEST(Session, AHangUpRightAfterQuittingStillWritesTheWholeRanking) {
    test::TempDir dir;
    test::Universe::basic().save(dir);
    dir.write(kDropFile, test::dropFileText("Jane", "Doe", 1, 1, 45));
    const std::string zarn = VEX_BIN_DIR "/zarn";
    ASSERT_EQ(test::runProgram(zarn, dir.path(), "Zed\rY\r\rNQY").exitCode, 0);
    dir.write(kScoreFile, "an older ranking");

    test::ChildProcess quitter({zarn, dir.path()});
    quitter.send("\r\rNQY");
    quitter.hangUp();
    quitter.readToEnd(10000);
    EXPECT_EQ(quitter.wait(10000), 0);
    const std::string written = dir.read(kScoreFile);
    EXPECT_FALSE(contains(quitter.output(), "Ranking players"));

    // The same ranking made again on the files as that session left them, with the line held.
    test::FakePlatform platform(dir.path());
    platform.line.hangUpWhenDrained = false;
    Door door(platform);
    ASSERT_TRUE(openDataFiles(door));
    door.startTerminal();
    rankPlayers(door);
    EXPECT_EQ(written, dir.read(kScoreFile));
    EXPECT_TRUE(contains(written, "        Zed\r\n"));
}

}  // namespace
}  // namespace vex
