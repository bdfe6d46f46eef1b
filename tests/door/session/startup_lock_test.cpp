/*
 * Checks that one session at a time plays in a game directory. A GameLock taken by the test stands
 * for another node while a whole session runs against it, and the roles are then swapped, with the
 * test trying the lock from inside the play step. The lock lasts as long as its object, so the
 * scopes in these tests decide when the game is free.
 */
#include <gtest/gtest.h>

#include "common/file_names.h"
#include "common/game_lock.h"
#include "door/session/startup.h"
#include "tests/support/door_fixture.h"

namespace vex {
namespace {

TEST(StartupLock, ASecondCallerSeesTheBannerAndTheBusyMessage) {
    test::DoorFixture f;
    test::Universe::basic().save(f.dir);
    // The contents are kept to show later that the refused caller changed neither file.
    const std::string players = f.dir.read(kPlayerFile);
    const std::string sectors = f.dir.read(kSectorFile);
    f.platform.line.hangUpWhenDrained = false;
    {
        GameLock other(f.dir.path());
        ASSERT_EQ(other.result(), LockResult::Taken);
        EXPECT_EQ(f.runSession(test::dropFileText("Ann", "Smith")), exitcode::kGameBusy);
        EXPECT_EQ(f.platform.line.output,
                  colourSequence(14) + bannerText() + colourSequence(12) + kGameBusyText);
        // Nothing of the game was touched: not even the log was created.
        EXPECT_EQ(f.dir.read(kPlayerFile), players);
        EXPECT_EQ(f.dir.read(kSectorFile), sectors);
        EXPECT_FALSE(f.dir.exists(kLogFile));
        // The counts are compared with each other, not with a number: whatever was installed
        // before the refusal must be removed again.
        EXPECT_EQ(f.platform.ticker.removals, f.platform.ticker.installs);
    }
    // Once the other session is over, the game is free again.
    f.platform.line.output.clear();
    f.platform.line.hangUpWhenDrained = true;
    EXPECT_NE(f.runSession(test::dropFileText("Ann", "Smith")), exitcode::kGameBusy);
    EXPECT_EQ(f.platform.line.output.find(kGameBusyText), std::string::npos);
    EXPECT_TRUE(f.dir.exists(kLogFile));
}

TEST(StartupLock, TheLockIsHeldForTheSessionAndReleasedAfter) {
    test::DoorFixture f;
    test::Universe::basic().save(f.dir);
    // The starting value differs from the expected one, so the test also fails if the play step is
    // not reached.
    LockResult during = LockResult::Failed;
    DoorHooks hooks;
    // The lock is a temporary that lives only for this statement, and its result is noted while
    // the session holds its own.
    hooks.play = [&](Door&) { during = GameLock(f.dir.path()).result(); };
    f.dir.write(kDropFile, test::dropFileText("Ann", "Smith"));
    EXPECT_EQ(runDoor(f.platform, DoorOptions{}, hooks), exitcode::kNormal);
    EXPECT_EQ(during, LockResult::Held);
    EXPECT_EQ(GameLock(f.dir.path()).result(), LockResult::Taken);
}

TEST(StartupLock, AnUnusableGameDirectoryIsAStartUpFailure) {
    // The drop file lies in a directory that does exist, so the game directory is the only thing
    // wrong.
    test::TempDir drop;
    drop.write(kDropFile, test::dropFileText("Ann", "Smith"));
    test::FakePlatform platform(drop.path() + "/no-such-directory");
    EXPECT_EQ(runDoor(platform, DoorOptions{drop.file(kDropFile)}, DoorHooks{}),
              exitcode::kStartup);
    EXPECT_EQ(platform.line.output, "");
}

}  // namespace
}  // namespace vex
