// A caller whose program stops reading the line, on real descriptors: the game is not held by
// a write that cannot go out, but ends within the idle limit and lets go of the game.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "common/file_names.h"
#include "common/game_lock.h"
#include "door/commands/login.h"
#include "door/platform/platform_posix.h"
#include "tests/support/door_fixture.h"
#include "tests/support/settled_universe.h"

namespace vex::test {
namespace {

// The scripted platform with the caller's line on real pipes.
class PipeLinePlatform : public FakePlatform {
  public:
    PipeLinePlatform(const std::string& dir, int in, int out) : FakePlatform(dir), pipes(in, out) {}
    StdioLine pipes;
    CallerLine& callerLine() override { return pipes; }
};

TEST(StuckLine, ACallerWhoStopsReadingIsLostWithinTheIdleLimitAndTheGameIsFreed) {
    alarm(120);  // a write that blocks ends this test program rather than hanging it
    TempDir dir;
    Universe u = settledUniverse(0x0305);
    u.players.push_back(makePlayer("Jane Doe", "Ace", 20));
    u.save(dir);
    dir.write(kDropFile, dropFileText("Jane", "Doe", 1, 1, 30));
    int keys[2], screen[2];
    ASSERT_EQ(::pipe(keys), 0);
    ASSERT_EQ(::pipe(screen), 0);
    // Help lists enough to fill the pipe the caller no longer reads, many times over.
    const std::string typed(400, '?');
    ASSERT_EQ(::write(keys[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    PipeLinePlatform platform(dir.path(), keys[0], screen[1]);
    platform.clockStub.reading = ClockReading{2026, 3, 5, 4, 9, 7, 0, 0};
    const int modeBefore = fcntl(screen[1], F_GETFL);
    DoorHooks hooks;
    hooks.play = [](Door& door) {
        door.caller.ownPlayer = 7;
        reloadState(door);
        commandLoop(door);
    };
    EXPECT_EQ(runDoor(platform, DoorOptions{}, hooks), exitcode::kSession);
    EXPECT_EQ(platform.outputWaits, 120);
    EXPECT_EQ(fcntl(screen[1], F_GETFL), modeBefore);  // the BBS's descriptor kept its mode
    EXPECT_EQ(GameLock(dir.path()).result(), LockResult::Taken);
    for (int fd : {keys[0], keys[1], screen[0], screen[1]}) ::close(fd);
    alarm(0);
}

}  // namespace
}  // namespace vex::test
