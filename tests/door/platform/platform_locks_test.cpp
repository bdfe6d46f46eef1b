// The game directory's locks between sessions (each its own set of locks, as each process has):
// who keeps whom out, the ships, the wait for the files, and a lock file deleted under them.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "common/file_names.h"
#include "door/platform/platform_posix.h"
#include "tests/support/fake_platform.h"

namespace vex {
namespace {

enum class Holder { Nobody, Alone, SharedIdle, SharedAtWork };

struct Sessions {
    test::TempDir dir;
    std::unique_ptr<PosixGameLocks> first = std::make_unique<PosixGameLocks>(dir.path());
    PosixGameLocks second{dir.path()};

    void enter(Holder h) {
        switch (h) {
            case Holder::Nobody:
                return;
            case Holder::Alone:
                ASSERT_EQ(first->holdGame(), LockResult::Taken);
                return;
            case Holder::SharedIdle:
                ASSERT_EQ(first->joinShared(), LockResult::Taken);
                return;
            case Holder::SharedAtWork:
                ASSERT_EQ(first->joinShared(), LockResult::Taken);
                ASSERT_EQ(first->takeFiles(100), LockResult::Taken);
                return;
        }
    }
};

// Whether or not the lock file was deleted after the first came in (a sysop's old habit).
TEST(GameLocks, ASessionAloneAndSharedSessionsNeverMeet) {
    struct Case {
        Holder holder;
        LockResult alone;   // what a session that wants the game to itself gets
        LockResult shared;  // what a session of the shared game gets
        LockResult files;   // and then the files, at once
    };
    const Case cases[] = {
        {Holder::Nobody, LockResult::Taken, LockResult::Taken, LockResult::Taken},
        {Holder::Alone, LockResult::Held, LockResult::Held, LockResult::Failed},
        {Holder::SharedIdle, LockResult::Held, LockResult::Taken, LockResult::Taken},
        {Holder::SharedAtWork, LockResult::Held, LockResult::Taken, LockResult::Held},
    };
    for (bool deleted : {false, true}) {
        for (const Case& tc : cases) {
            SCOPED_TRACE(std::to_string(static_cast<int>(tc.holder)) +
                         (deleted ? ", lock file deleted" : ""));
            auto enter = [&](Sessions& s) {
                s.enter(tc.holder);
                if (deleted) std::remove(s.dir.file(kLockFile).c_str());
            };
            {
                Sessions s;
                enter(s);
                EXPECT_EQ(GameLock(s.dir.path()).result(), tc.alone);  // the generator's lock
                EXPECT_EQ(s.second.holdGame(), tc.alone);
            }
            Sessions s;
            enter(s);
            EXPECT_EQ(s.second.joinShared(), tc.shared);
            EXPECT_EQ(s.second.takeFiles(50), tc.files);
            // Whatever the first held goes with it, as with the end of its process.
            s.first.reset();
            s.second.releaseAll();
            EXPECT_EQ(s.second.holdGame(), LockResult::Taken);
        }
    }
}

// zarnchek's reading: kept out by a program alone, let in beside idle sessions of the shared game,
// and made to wait (told so) while one is at work, also on a lock file made anew since.
TEST(GameLocks, AReaderWaitsForTheFilesAndKeepsEveryoneElseOutWhileItReads) {
    struct Case {
        Holder holder;
        LockResult reader;
        bool waits;
    };
    const Case cases[] = {
        {Holder::Nobody, LockResult::Taken, false},
        {Holder::Alone, LockResult::Held, false},
        {Holder::SharedIdle, LockResult::Taken, false},
        {Holder::SharedAtWork, LockResult::Taken, true},
    };
    for (bool deleted : {false, true}) {
        for (const Case& tc : cases) {
            SCOPED_TRACE(std::to_string(static_cast<int>(tc.holder)) +
                         (deleted ? ", lock file deleted" : ""));
            Sessions s;
            s.enter(tc.holder);
            if (deleted) std::remove(s.dir.file(kLockFile).c_str());
            bool waited = false;
            GameReadLock reader(s.dir.path(), [&] {
                waited = true;
                s.first->releaseFiles();  // the captain at work is done
            });
            EXPECT_EQ(reader.result(), tc.reader);
            EXPECT_EQ(waited, tc.waits);
            if (reader.result() != LockResult::Taken) continue;
            EXPECT_EQ(GameLock(s.dir.path()).result(), LockResult::Held);
            EXPECT_EQ(s.second.holdGame(), LockResult::Held);
            ASSERT_EQ(s.second.joinShared(), LockResult::Taken);
            EXPECT_EQ(s.second.takeFiles(50), LockResult::Held);
        }
    }
}

TEST(GameLocks, TheFilesPassFromOneSessionToTheNext) {
    Sessions s;
    ASSERT_EQ(s.first->joinShared(), LockResult::Taken);
    ASSERT_EQ(s.second.joinShared(), LockResult::Taken);
    ASSERT_EQ(s.first->takeFiles(100), LockResult::Taken);
    // The wait ends after about its time, however long the other session keeps the files.
    EXPECT_EQ(s.second.takeFiles(100), LockResult::Held);
    s.first->releaseFiles();
    EXPECT_EQ(s.second.takeFiles(100), LockResult::Taken);
    EXPECT_EQ(s.first->takeFiles(20), LockResult::Held);
    s.second.releaseFiles();
    EXPECT_EQ(s.first->takeFiles(100), LockResult::Taken);
}

TEST(GameLocks, AShipIsInPlayOnOneNodeAtATime) {
    Sessions s;
    ASSERT_EQ(s.first->joinShared(), LockResult::Taken);
    ASSERT_EQ(s.second.joinShared(), LockResult::Taken);
    ASSERT_EQ(s.first->holdShip(9), LockResult::Taken);
    EXPECT_FALSE(s.first->shipInPlayElsewhere(9));
    EXPECT_TRUE(s.second.shipInPlayElsewhere(9));
    EXPECT_FALSE(s.second.shipInPlayElsewhere(10));
    EXPECT_EQ(s.second.holdShip(9), LockResult::Held);
    EXPECT_EQ(s.second.holdShip(10), LockResult::Taken);
    s.first.reset();
    EXPECT_EQ(s.second.holdShip(9), LockResult::Taken);
}

// A session of the shared game takes its locks over to the new lock file with the files, so
// that the sessions which come after it see its ship; one whose ship went into play on the new
// file meanwhile cannot go on.
TEST(GameLocks, SharedSessionsFollowAReplacedLockFile) {
    for (bool shipTakenMeanwhile : {false, true}) {
        SCOPED_TRACE(shipTakenMeanwhile ? "ship taken meanwhile" : "ship free");
        Sessions s;
        ASSERT_EQ(s.first->joinShared(), LockResult::Taken);
        ASSERT_EQ(s.first->holdShip(9), LockResult::Taken);
        ASSERT_EQ(std::remove(s.dir.file(kLockFile).c_str()), 0);
        ASSERT_EQ(s.second.joinShared(), LockResult::Taken);
        if (shipTakenMeanwhile) {
            ASSERT_EQ(s.second.holdShip(9), LockResult::Taken);
        }
        EXPECT_EQ(s.first->takeFiles(100),
                  shipTakenMeanwhile ? LockResult::Failed : LockResult::Taken);
        if (!shipTakenMeanwhile) {
            EXPECT_TRUE(s.second.shipInPlayElsewhere(9));
        }
    }
}

}  // namespace
}  // namespace vex
