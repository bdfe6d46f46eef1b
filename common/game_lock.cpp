// The game directory's locks: which sessions and programs may use the game's files at one time.
#include "common/game_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/file_names.h"

namespace vex {
namespace {

// How often a lock file that keeps being replaced under the lock is followed before giving up.
constexpr int kFollowAttempts = 100;
// A reader looks for free files this often, 10 ms apart, before it says that it waits.
constexpr int kQuietTries = 100;

struct flock lockOf(short type, int64_t start, int64_t length) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    return fl;
}

void closeKeepingErrno(int fd) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

}  // namespace

std::string lockFilePath(const std::string& dir) {
    if (dir.empty() || dir == ".") return kLockFile;
    return dir + "/" + kLockFile;
}

// Open-file-description locks: two opens conflict even inside one process, and the kernel drops
// them with the last descriptor of their open.
LockResult lockRange(int fd, int64_t start, int64_t length, bool write) {
    struct flock fl = lockOf(write ? F_WRLCK : F_RDLCK, start, length);
    int rc;
    do {
        rc = ::fcntl(fd, F_OFD_SETLK, &fl);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return LockResult::Taken;
    return errno == EAGAIN || errno == EACCES ? LockResult::Held : LockResult::Failed;
}

int waitForRange(int fd, int64_t start, int64_t length, bool write) {
    struct flock fl = lockOf(write ? F_WRLCK : F_RDLCK, start, length);
    return ::fcntl(fd, F_OFD_SETLKW, &fl);
}

void unlockRange(int fd, int64_t start, int64_t length) {
    struct flock fl = lockOf(F_UNLCK, start, length);
    ::fcntl(fd, F_OFD_SETLK, &fl);
}

bool rangeHeldElsewhere(int fd, int64_t start, int64_t length) {
    struct flock fl = lockOf(F_WRLCK, start, length);
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return true;  // cannot tell: take it as held
    return fl.l_type != F_UNLCK;
}

bool isFileAt(int fd, const std::string& path) {
    struct stat held {
    }, named{};
    if (::fstat(fd, &held) != 0 || ::stat(path.c_str(), &named) != 0) return false;
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

LockResult lockFileRange(const std::string& path, int64_t start, int64_t length, bool write,
                         int& fd) {
    fd = -1;
    for (int attempt = 0; attempt < kFollowAttempts; ++attempt) {
        int f = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (f < 0) return LockResult::Failed;
        const LockResult r = lockRange(f, start, length, write);
        if (r != LockResult::Taken) {
            closeKeepingErrno(f);
            return r;
        }
        if (isFileAt(f, path)) {
            fd = f;
            return LockResult::Taken;
        }
        ::close(f);  // deleted or replaced between the open and the lock: lock the new one
    }
    errno = ESTALE;
    return LockResult::Failed;
}

LockResult markDirectory(const std::string& dir, int64_t mark, int64_t from, int64_t count,
                         int& fd) {
    fd = -1;
    int d = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) return LockResult::Failed;
    LockResult r = lockRange(d, mark, 1, false);
    if (r == LockResult::Taken && rangeHeldElsewhere(d, from, count)) r = LockResult::Held;
    if (r != LockResult::Taken) {
        closeKeepingErrno(d);
        return r;
    }
    fd = d;
    return LockResult::Taken;
}

// The lock file first, where a session of the shared game holds its bytes; then the directory,
// for any session on a lock file that was deleted since.
GameLock::GameLock(const std::string& dir)
    : result_(lockFileRange(lockFilePath(dir), 0, 0, true, file_)) {
    if (result_ == LockResult::Taken) {
        result_ = markDirectory(dir, kAloneMark, 0, kMarkCount, directory_);
        if (result_ != LockResult::Taken) {
            closeKeepingErrno(file_);
            file_ = -1;
        }
    }
    if (result_ == LockResult::Failed) error_ = errno;
}

GameLock::~GameLock() {
    if (file_ >= 0) ::close(file_);
    if (directory_ >= 0) ::close(directory_);
}

// In as a session of the shared game joins, then the files' byte for reading; then the directory's
// working mark, which nobody else may hold meanwhile: one who does works under a lock file made
// anew since this one was opened, or is another reader, and this reader steps back and tries
// again. Without a lock file the directory's marks alone keep everyone out: whoever comes makes
// the file and then finds them.
GameReadLock::GameReadLock(const std::string& dir, const std::function<void()>& onWait) {
    const std::string path = lockFilePath(dir);
    bool told = false;
    for (int attempt = 1;; ++attempt) {
        result_ = join(dir, path);
        if (result_ == LockResult::Taken && file_ >= 0 && !waitForFiles(told, onWait))
            result_ = LockResult::Failed;
        if (result_ == LockResult::Taken) result_ = lockRange(directory_, kWorkingMark, 1, false);
        if (result_ != LockResult::Taken) break;
        if (!rangeHeldElsewhere(directory_, kWorkingMark, 1) &&
            (file_ < 0 || isFileAt(file_, path)))
            return;
        release();
        if (attempt == kQuietTries && !told && onWait) {
            onWait();
            told = true;
        }
        const timespec pause{0, (1 + getpid() % 10) * 1000000L};
        nanosleep(&pause, nullptr);
    }
    if (result_ == LockResult::Failed) error_ = errno;
    release();
}

// The lock file opened for reading only, so that a reader makes none and needs no right to write.
LockResult GameReadLock::join(const std::string& dir, const std::string& path) {
    file_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file_ < 0 && errno != ENOENT) return LockResult::Failed;
    if (file_ >= 0) {
        const LockResult r = lockRange(file_, kSharedByte, 1, false);
        if (r != LockResult::Taken) return r;
    }
    return markDirectory(dir, kSharedMark, kAloneMark, 1, directory_);
}

GameReadLock::~GameReadLock() {
    release();
}

void GameReadLock::release() {
    if (file_ >= 0) closeKeepingErrno(file_);
    if (directory_ >= 0) closeKeepingErrno(directory_);
    file_ = directory_ = -1;
}

bool GameReadLock::waitForFiles(bool& told, const std::function<void()>& onWait) {
    for (int i = 0; i < kQuietTries; ++i) {
        const LockResult r = lockRange(file_, kFilesByte, 1, false);
        if (r != LockResult::Held) return r == LockResult::Taken;
        const timespec pause{0, 10000000L};
        nanosleep(&pause, nullptr);
    }
    if (!told && onWait) onWait();
    told = true;
    int rc;
    do {
        rc = waitForRange(file_, kFilesByte, 1, false);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

bool claimGameDirectory(std::ostream& err) {
    static GameLock lock(".");
    switch (lock.result()) {
        case LockResult::Taken:
            return true;
        case LockResult::Held:
            err << "A caller is playing this game right now (" << kLockFile
                << " is locked). The game was left unchanged; try again when the session "
                   "has ended.\n";
            return false;
        case LockResult::Failed:
            err << "Cannot create or lock " << kLockFile
                << " in this directory: " << std::strerror(lock.error())
                << ". The game was left unchanged.\n";
            return false;
    }
    return false;
}

}  // namespace vex
