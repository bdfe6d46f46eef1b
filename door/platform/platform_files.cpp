// Files of the game directory on a POSIX system.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "door/platform/platform_posix.h"

namespace vex {

PosixFileSystem::PosixFileSystem(std::string directory) : directory_(std::move(directory)) {}

std::string PosixFileSystem::path(std::string_view name) const {
    if (!name.empty() && name.front() == '/') return std::string(name);
    if (directory_.empty() || directory_ == ".") return std::string(name);
    return directory_ + "/" + std::string(name);
}

namespace {

// Opens without waiting (a FIFO would hold open() until a writer came) and keeps the descriptor
// only when it is a regular file; anything else (a device, FIFO, socket or directory) is closed
// unread and untouched.
int openRegular(const std::string& path, int flags, mode_t mode = 0) {
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    int fl = fcntl(fd, F_GETFL);
    if (fl != -1) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

// The names in a directory whose entry (followed through a link) is a regular file.
std::optional<std::vector<std::string>> regularEntries(const std::string& dirPath) {
    DIR* dir = ::opendir(dirPath.c_str());
    if (!dir) return std::nullopt;
    std::vector<std::string> names;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        std::string full = dirPath + "/" + name;
        if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            names.push_back(name);
        }
    }
    ::closedir(dir);
    return names;
}

// Where a chain of symbolic links ends, whether or not a file is there yet.
std::string linkTarget(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::string to(PATH_MAX, '\0');
        ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
        if (n <= 0) break;
        to.resize(static_cast<std::size_t>(n));
        std::size_t slash = path.rfind('/');
        path =
            to.front() == '/' || slash == std::string::npos ? to : path.substr(0, slash + 1) + to;
    }
    return path;
}

}  // namespace

std::optional<FileSystem::Handle> PosixFileSystem::open(std::string_view name, bool writable) {
    int fd = openRegular(path(name), writable ? O_RDWR : O_RDONLY);
    if (fd < 0) return std::nullopt;
    return fd;
}

// Truncated only once it is known to be a regular file.
std::optional<FileSystem::Handle> PosixFileSystem::create(std::string_view name) {
    int fd = openRegular(path(name), O_RDWR | O_CREAT, 0666);
    if (fd < 0) return std::nullopt;
    if (::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    return fd;
}

long PosixFileSystem::read(Handle h, uint64_t offset, std::span<uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t n =
            ::pread(h, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

long PosixFileSystem::write(Handle h, uint64_t offset, std::span<const uint8_t> in) {
    std::size_t done = 0;
    while (done < in.size()) {
        ssize_t n =
            ::pwrite(h, in.data() + done, in.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return done ? static_cast<long>(done) : -1;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

std::optional<FileSystem::Handle> PosixFileSystem::openToAppend(std::string_view name) {
    int fd = openRegular(path(name), O_WRONLY | O_APPEND | O_CREAT, 0666);
    if (fd < 0) return std::nullopt;
    return fd;
}

// One write only: a second one for the rest could land after another writer's bytes.
long PosixFileSystem::append(Handle h, std::span<const uint8_t> in) {
    for (;;) {
        ssize_t n = ::write(h, in.data(), in.size());
        if (n < 0 && errno == EINTR) continue;
        return n < 0 ? -1 : static_cast<long>(n);
    }
}

std::optional<uint64_t> PosixFileSystem::size(Handle h) {
    struct stat st {};
    if (fstat(h, &st) != 0) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

bool PosixFileSystem::truncate(Handle h, uint64_t size) {
    return ::ftruncate(h, static_cast<off_t>(size)) == 0;
}

bool PosixFileSystem::sync(Handle h) {
    for (;;) {
        if (::fdatasync(h) == 0) return true;
        if (errno != EINTR) return false;
    }
}

bool PosixFileSystem::syncDirectory() {
    int fd = ::open(path(".").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool done = false;
    for (;;) {
        if (::fsync(fd) == 0) {
            done = true;
            break;
        }
        if (errno != EINTR) break;
    }
    ::close(fd);
    return done;
}

// Read once: a process lives in one boot.
std::optional<BootId> PosixFileSystem::bootId() {
    static const std::optional<BootId> boot = systemBootId();
    return boot;
}

// The new file is made beside the one it replaces, which a link's target may be (sysops link
// the files the BBS shows), keeping that file's permissions; its name holds the process number,
// so that two sessions never write into one another's.
std::optional<FileSystem::Handle> PosixFileSystem::createReplacement(std::string_view name) {
    const std::string target = linkTarget(path(name));
    struct stat st {};
    std::optional<mode_t> mode;
    if (::stat(target.c_str(), &st) == 0) {
        int probe = openRegular(target, O_WRONLY);
        if (probe < 0) return std::nullopt;
        ::close(probe);
        mode = st.st_mode & 07777;
    }
    const std::string temporary = target + "." + std::to_string(::getpid()) + ".tmp";
    ::unlink(temporary.c_str());  // left by an earlier process of this number that was killed
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return std::nullopt;
    if (mode) ::fchmod(fd, *mode);
    replacements_[fd] = Replacement{temporary, target};
    return fd;
}

bool PosixFileSystem::commitReplacement(Handle h) {
    auto it = replacements_.find(h);
    if (it == replacements_.end()) return false;
    const Replacement r = it->second;
    replacements_.erase(it);
    bool done = ::close(h) == 0 && ::rename(r.temporary.c_str(), r.target.c_str()) == 0;
    if (!done) ::unlink(r.temporary.c_str());
    return done;
}

void PosixFileSystem::close(Handle h) {
    if (auto it = replacements_.find(h); it != replacements_.end()) {
        ::unlink(it->second.temporary.c_str());
        replacements_.erase(it);
    }
    ::close(h);
}

bool PosixFileSystem::remove(std::string_view name) {
    return ::unlink(path(name).c_str()) == 0;
}

bool PosixFileSystem::rename(std::string_view from, std::string_view to) {
    return ::rename(path(from).c_str(), path(to).c_str()) == 0;
}

std::vector<std::string> PosixFileSystem::list() {
    auto names = regularEntries(directory_.empty() ? "." : directory_);
    return names ? *names : std::vector<std::string>{};
}

std::optional<std::vector<std::string>> PosixFileSystem::listDirectory(std::string_view name) {
    return regularEntries(name.empty() ? path(".") : path(name));
}

}  // namespace vex
