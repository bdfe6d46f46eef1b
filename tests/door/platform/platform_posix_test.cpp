// The Linux platform's signals and ticks, each tried in a child process of its own, since both
// change the whole process: the hang-up handler leaves errno as it found it, and a ticker that
// cannot start its thread says so and leaves the session's signals unblocked.
#include "door/platform/platform_posix.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "tests/support/fake_platform.h"

namespace vex {
namespace {

// Runs the check in a child process; its exit code (0: passed).
int inChild(const std::function<int()>& check) {
    pid_t pid = fork();
    if (pid == 0) {
        try {
            _exit(check());
        } catch (...) {
            _exit(99);  // never back into the test program
        }
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(PosixPlatform, TheHangUpHandlerLeavesErrnoAsItFoundIt) {
    test::TempDir dir;
    EXPECT_EQ(inChild([&] {
                  PosixPlatform platform(dir.path());
                  // Enough signals to fill the pipe that wakes a key wait, so that the handler's
                  // own write fails.
                  for (int i = 0; i < 70000; ++i) raise(SIGHUP);
                  errno = EDOM;
                  raise(SIGHUP);
                  return errno == EDOM && hangUpSignalled() ? 0 : 1;
              }),
              0);
}

TEST(ThreadTicker, ATickerWithoutAThreadSaysSoAndLeavesTheSignalsUnblocked) {
    EXPECT_EQ(inChild([] {
                  // No more processes or threads for this user: the thread cannot be made.
                  if (geteuid() == 0 && setuid(65534) != 0) return 2;
                  rlimit none{0, 0};
                  if (setrlimit(RLIMIT_NPROC, &none) != 0) return 3;
                  ThreadTicker ticker;
                  if (ticker.install([] {})) return 4;
                  sigset_t now;
                  pthread_sigmask(SIG_SETMASK, nullptr, &now);
                  return sigismember(&now, SIGHUP) || sigismember(&now, SIGTERM) ? 1 : 0;
              }),
              0);
}

}  // namespace
}  // namespace vex
