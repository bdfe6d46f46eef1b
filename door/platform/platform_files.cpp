// Files of the game directory on a POSIX system.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "door/platform/platform_posix.h"

namespace vex {

PosixFileSystem::PosixFileSystem(std::string directory) : directory_(std::move(directory)) {}

std::string PosixFileSystem::path(std::string_view name) const {
    if (!name.empty() && name.front() == '/') return std::string(name);
    if (directory_.empty() || directory_ == ".") return std::string(name);
    return directory_ + "/" + std::string(name);
}

std::optional<FileSystem::Handle> PosixFileSystem::open(std::string_view name, bool writable) {
    int fd = ::open(path(name).c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    return fd;
}

std::optional<FileSystem::Handle> PosixFileSystem::create(std::string_view name) {
    int fd = ::open(path(name).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return std::nullopt;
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

std::optional<uint64_t> PosixFileSystem::size(Handle h) {
    struct stat st {};
    if (fstat(h, &st) != 0) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

bool PosixFileSystem::truncate(Handle h, uint64_t size) {
    return ::ftruncate(h, static_cast<off_t>(size)) == 0;
}

void PosixFileSystem::close(Handle h) {
    ::close(h);
}

bool PosixFileSystem::remove(std::string_view name) {
    return ::unlink(path(name).c_str()) == 0;
}

namespace {

std::optional<std::vector<std::string>> regularFiles(const std::string& dirPath) {
    DIR* dir = ::opendir(dirPath.c_str());
    if (!dir) return std::nullopt;
    std::vector<std::string> names;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        std::string full = dirPath + "/" + name;
        if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

}  // namespace

std::vector<std::string> PosixFileSystem::list() {
    auto names = regularFiles(directory_.empty() ? "." : directory_);
    return names ? *names : std::vector<std::string>{};
}

std::optional<std::vector<std::string>> PosixFileSystem::listDirectory(std::string_view name) {
    return regularFiles(name.empty() ? path(".") : path(name));
}

}  // namespace vex
