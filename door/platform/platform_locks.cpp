// The locks of a game directory on Linux, and the wait for the files of the shared game.
#include <fcntl.h>
#include <signal.h>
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

// The lock file's first byte keeps out a program that wants the game to itself and comes later;
// the directory's mark shows one that came earlier, on a lock file deleted since.
LockResult PosixGameLocks::joinShared() {
    int file = -1, dir = -1;
    LockResult r = lockFileRange(lockFilePath(directory_), kSharedByte, 1, false, file);
    if (r != LockResult::Taken) return r;
    r = markDirectory(directory_, kSharedMark, kAloneMark, 1, dir);
    if (r != LockResult::Taken) {
        ::close(file);
        return r;
    }
    releaseAll();
    lockFile_ = file;
    directoryFd_ = dir;
    return LockResult::Taken;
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

// A byte of the lock file for writing, waiting about the given time at most.
LockResult PosixGameLocks::waitForByte(int64_t byte, int milliseconds) {
    if (lockRange(lockFile_, byte, 1, true) == LockResult::Taken) return LockResult::Taken;
    if (!armTimer(milliseconds)) return LockResult::Failed;
    const int rc = waitForRange(lockFile_, byte, 1);
    const int err = errno;
    disarmTimer();
    if (rc == 0) return LockResult::Taken;
    return err == EINTR ? LockResult::Held : LockResult::Failed;
}

// The lock file was deleted or replaced since the session joined: its locks are taken again on
// the file that the name points to now, where the sessions that came since have theirs.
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
    ::close(lockFile_);  // and with it the place in line
    lockFile_ = fd;
    nextInLine_ = false;
    return LockResult::Taken;
}

// In line first, so that a session which lets the files go and wants them straight back cannot
// overtake one that waits already; then the files; then the directory's mark, which no other
// session may hold meanwhile. One does only while it works under a lock file that has been
// replaced since: this session then steps back and lets it finish.
LockResult PosixGameLocks::takeFiles(int milliseconds) {
    if (lockFile_ < 0) return LockResult::Failed;
    if (!isFileAt(lockFile_, lockFilePath(directory_)) && followLockFile() != LockResult::Taken)
        return LockResult::Failed;
    if (!nextInLine_) {
        const LockResult r = waitForByte(kTurnByte, milliseconds);
        if (r != LockResult::Taken) return r;
        nextInLine_ = true;
    }
    const LockResult r = waitForByte(kFilesByte, milliseconds);
    if (r != LockResult::Taken) return r;
    unlockRange(lockFile_, kTurnByte, 1);
    nextInLine_ = false;
    if (lockRange(directoryFd_, kWorkingMark, 1, false) != LockResult::Taken) {
        unlockRange(lockFile_, kFilesByte, 1);
        return LockResult::Failed;
    }
    if (rangeHeldElsewhere(directoryFd_, kWorkingMark, 1)) {
        unlockRange(directoryFd_, kWorkingMark, 1);
        unlockRange(lockFile_, kFilesByte, 1);
        // Two sessions that met this way step back for different times.
        const timespec pause = fromMilliseconds(1 + getpid() % 10);
        nanosleep(&pause, nullptr);
        return LockResult::Held;
    }
    filesTaken_ = true;
    return LockResult::Taken;
}

void PosixGameLocks::releaseFiles() {
    if (!filesTaken_) return;
    unlockRange(directoryFd_, kWorkingMark, 1);
    unlockRange(lockFile_, kFilesByte, 1);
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
    if (directoryFd_ >= 0) ::close(directoryFd_);
    if (lockFile_ >= 0) ::close(lockFile_);
    directoryFd_ = lockFile_ = -1;
    filesTaken_ = nextInLine_ = false;
    ships_.clear();
}

}  // namespace vex
