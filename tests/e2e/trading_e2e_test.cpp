// The built game program over pipes: a new player docks at Federation HQ and uses the computer.
#include <gtest/gtest.h>

#include "common/file_names.h"
#include "tests/support/door_fixture.h"
#include "tests/support/program_run.h"
#include "tests/support/session_checks.h"

namespace vex {
namespace {

using test::contains;

TEST(TradingSession, ANewPlayerDeclinesTheHqOffersAndSearchesForHisForces) {
    test::TempDir dir;
    test::Universe::basic().save(dir);
    dir.write(kDropFile, test::dropFileText("Jane", "Doe", 1, 1, 45));

    // After the alias, keys that fit a day with or without the alien warning (on a plain day
    // the N is the do-nothing command); then P with its six offers declined, the computer's D
    // and Q, and the quit.
    test::ProgramRun run =
        test::runProgram(VEX_BIN_DIR "/zarn", dir.path(), "Zed\rY\r\rNPNNNNNNCDQQY");
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(contains(run.output,
                         "Welcome to starport Federation HQ\r\n"
                         "Owned and operated by The Federation"));
    EXPECT_TRUE(contains(run.output, "Selling ore:   10 units for   100 credits."));
    EXPECT_TRUE(contains(run.output, "Selling mines:    2 units for  1000 credits."));
    EXPECT_FALSE(contains(run.output, "Neither one of you"));
    EXPECT_TRUE(contains(run.output, "\r\nSearching...\r\nNone found"));

    const PlayerRecord zed = test::loadPlayers(dir).back();
    EXPECT_EQ(zed.alias.text(), "Zed");
    EXPECT_EQ(zed.turns, 299);  // docking took the one turn
    EXPECT_EQ(zed.credits, 1000);
}

}  // namespace
}  // namespace vex
