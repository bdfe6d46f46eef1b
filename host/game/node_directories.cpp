// The host's own directory in the game directory, with one directory per game node for the
// drop file the door reads there. It is emptied when the host starts, so that nothing of a
// caller outlives a host that was killed; a lock on it keeps a second host away.
#include "host/game/node_directories.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace vex::host {

NodeDirectories::NodeDirectories(const std::string& gameDirectory)
    : path_(gameDirectory + "/" + kNodeDirectory) {}

NodeDirectories::~NodeDirectories() {
    if (lock_ >= 0) ::close(lock_);
}

bool NodeDirectories::prepare(std::string& error) {
    if (::mkdir(path_.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot make " + path_ + ": " + std::strerror(errno);
        return false;
    }
    lock_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock_ < 0) {
        error = "cannot open " + path_ + ": " + std::strerror(errno);
        return false;
    }
    if (::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
        error = "another zarnhost serves this game directory (it holds " + path_ + ")";
        return false;
    }
    ::fchmod(lock_, 0700);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path_, ec)) {
        std::filesystem::remove_all(entry.path(), ec);
        if (ec) break;
    }
    if (ec) {
        error = "cannot empty " + path_ + ": " + ec.message();
        return false;
    }
    return true;
}

std::string NodeDirectories::node(int n) const {
    std::string dir = path_ + "/NODE" + std::to_string(n);
    ::mkdir(dir.c_str(), 0700);
    return dir;
}

}  // namespace vex::host
