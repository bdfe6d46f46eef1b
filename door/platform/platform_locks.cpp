// The locks of a game directory on Linux, and the wait for the files of the shared game.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <mutex>

#include "door/platform/platform_posix.h"

namespace vex {
namespace {

// The signal that cuts a wait for the files short. Its handler does nothing: the point is that
// the blocked call returns (the handler is installed without SA_RESTART).
int wakeSignal() {
    return SIGRTMIN;
}

extern "C" void onWakeSignal(int) {}

void installWakeHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction sa {};
        sa.sa_handler = onWakeSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;
        sigaction(wakeSignal(), &sa, nullptr);
    });
}

timespec fromMilliseconds(int ms) {
    return {ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
}

}  // namespace

PosixGameLocks::PosixGameLocks(std::string directory) : directory_(std::move(directory)) {}

PosixGameLocks::~PosixGameLocks() {
    releaseAll();
    if (timerMade_) timer_delete(timer_);
}

LockResult PosixGameLocks::holdGame() {
    auto lock = std::make_unique<GameLock>(directory_);
    const LockResult r = lock->result();
    if (r == LockResult::Taken) game_ = std::move(lock);
    return r;
}

LockResult PosixGameLocks::joinShared() {
    int fd = -1;
    const LockResult r = lockFileRange(lockFilePath(directory_), kSharedByte, 1, false, fd);
    if (r == LockResult::Taken) {
        if (lockFile_ >= 0) ::close(lockFile_);
        lockFile_ = fd;
    }
    return r;
}

// A periodic timer, so that a signal that comes just before the wait begins is followed by
// another one while it lasts.
bool PosixGameLocks::armTimer(int milliseconds) {
    if (!timerMade_) {
        installWakeHandler();
        sigevent ev{};
        ev.sigev_notify = SIGEV_THREAD_ID;
        ev.sigev_signo = wakeSignal();
        ev._sigev_un._tid = gettid();
        if (timer_create(CLOCK_MONOTONIC, &ev, &timer_) != 0) return false;
        timerMade_ = true;
    }
    const timespec period = fromMilliseconds(std::max(1, milliseconds));
    itimerspec spec{period, period};
    return timer_settime(timer_, 0, &spec, nullptr) == 0;
}

void PosixGameLocks::disarmTimer() {
    itimerspec off{};
    timer_settime(timer_, 0, &off, nullptr);
}

// Runs a lock call that blocks, cut short after about the given time.
LockResult PosixGameLocks::waitInterruptibly(int milliseconds, const std::function<int()>& call) {
    if (!armTimer(milliseconds)) return LockResult::Failed;
    const int rc = call();
    const int err = errno;
    disarmTimer();
    if (rc == 0) return LockResult::Taken;
    return err == EINTR ? LockResult::Held : LockResult::Failed;
}

// The next in line: the one session that may take the files when they are let go, so that one
// which lets them go and wants them straight back cannot overtake a session waiting already.
LockResult PosixGameLocks::waitForTurn(int milliseconds) {
    if (lockRange(lockFile_, kTurnByte, 1, true) == LockResult::Taken) return LockResult::Taken;
    return waitInterruptibly(milliseconds,
                             [this] { return waitForRange(lockFile_, kTurnByte, 1); });
}

LockResult PosixGameLocks::waitForDirectory(int milliseconds) {
    if (directoryFd_ < 0) {
        directoryFd_ = ::open(directory_.empty() ? "." : directory_.c_str(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (directoryFd_ < 0) return LockResult::Failed;
    }
    if (::flock(directoryFd_, LOCK_EX | LOCK_NB) == 0) return LockResult::Taken;
    if (errno != EWOULDBLOCK && errno != EINTR) return LockResult::Failed;
    return waitInterruptibly(milliseconds, [this] { return ::flock(directoryFd_, LOCK_EX); });
}

// The lock file was deleted or replaced since the session joined: its locks are taken again on
// the file that the name points to now, so that sessions which start from here on see them.
LockResult PosixGameLocks::followLockFile() {
    int fd = -1;
    const LockResult r = lockFileRange(lockFilePath(directory_), kSharedByte, 1, false, fd);
    if (r != LockResult::Taken) return LockResult::Failed;
    for (uint16_t ship : ships_) {
        if (lockRange(fd, shipByte(ship), 1, true) != LockResult::Taken) {
            ::close(fd);  // the ship went into play elsewhere meanwhile
            return LockResult::Failed;
        }
    }
    ::close(lockFile_);
    lockFile_ = fd;
    return LockResult::Taken;
}

LockResult PosixGameLocks::takeFiles(int milliseconds) {
    if (lockFile_ < 0) return LockResult::Failed;
    if (!nextInLine_) {
        const LockResult r = waitForTurn(milliseconds);
        if (r != LockResult::Taken) return r;
        nextInLine_ = true;
    }
    const LockResult r = waitForDirectory(milliseconds);
    if (r != LockResult::Taken) return r;
    unlockRange(lockFile_, kTurnByte, 1);
    nextInLine_ = false;
    filesTaken_ = true;
    if (!isFileAt(lockFile_, lockFilePath(directory_)) && followLockFile() != LockResult::Taken) {
        releaseFiles();
        return LockResult::Failed;
    }
    return LockResult::Taken;
}

void PosixGameLocks::releaseFiles() {
    if (filesTaken_) ::flock(directoryFd_, LOCK_UN);
    filesTaken_ = false;
}

LockResult PosixGameLocks::holdShip(uint16_t player) {
    if (lockFile_ < 0) return LockResult::Failed;
    const LockResult r = lockRange(lockFile_, shipByte(player), 1, true);
    if (r == LockResult::Taken) ships_.push_back(player);
    return r;
}

bool PosixGameLocks::shipInPlayElsewhere(uint16_t player) {
    return lockFile_ < 0 || rangeHeldElsewhere(lockFile_, shipByte(player), 1);
}

void PosixGameLocks::releaseAll() {
    game_.reset();
    releaseFiles();
    if (directoryFd_ >= 0) ::close(directoryFd_);
    if (lockFile_ >= 0) ::close(lockFile_);
    directoryFd_ = lockFile_ = -1;
    nextInLine_ = false;
    ships_.clear();
}

}  // namespace vex
