#include "common/game_lock.h"

#include <gtest/gtest.h>

#include "common/file_names.h"
#include "tests/support/fake_platform.h"

namespace vex {
namespace {

TEST(GameLock, OneHolderAtATimeAndReleasedWithIt) {
    test::TempDir dir;
    auto first = std::make_unique<GameLock>(dir.path());
    EXPECT_EQ(first->result(), LockResult::Taken);
    EXPECT_TRUE(dir.exists(kLockFile));
    EXPECT_EQ(GameLock(dir.path()).result(), LockResult::Held);
    first.reset();
    GameLock again(dir.path());
    EXPECT_EQ(again.result(), LockResult::Taken);
    // The lock file stays: removing it would let two holders lock different files.
    EXPECT_TRUE(dir.exists(kLockFile));
}

TEST(GameLock, AMissingDirectoryFails) {
    test::TempDir dir;
    GameLock lock(dir.path() + "/gone");
    EXPECT_EQ(lock.result(), LockResult::Failed);
    EXPECT_NE(lock.error(), 0);
}

}  // namespace
}  // namespace vex
