// The game directory's lock: one process at a time may use or replace the game's data files.
#include "common/game_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/file_names.h"

namespace vex {

LockResult lockExclusive(const std::string& path, int& fd) {
    fd = -1;
    int f = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (f < 0) return LockResult::Failed;
    // An open-file-description lock: two opens conflict even inside one process, and the
    // kernel drops it with the last descriptor.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    int rc;
    do {
        rc = ::fcntl(f, F_OFD_SETLK, &fl);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        bool held = errno == EAGAIN || errno == EACCES;
        ::close(f);
        return held ? LockResult::Held : LockResult::Failed;
    }
    fd = f;
    return LockResult::Taken;
}

std::string lockFilePath(const std::string& dir) {
    if (dir.empty() || dir == ".") return kLockFile;
    return dir + "/" + kLockFile;
}

GameLock::GameLock(const std::string& dir) : result_(lockExclusive(lockFilePath(dir), fd_)) {
    if (result_ == LockResult::Failed) error_ = errno;
}

GameLock::~GameLock() {
    if (fd_ >= 0) ::close(fd_);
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
