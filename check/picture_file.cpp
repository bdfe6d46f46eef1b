// Putting the picture where the sysop asked for it, whole or not at all.
#include "check/picture_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vex {
namespace {

// The bytes go to a part file named after the process, which replaces the target only once written
// and closed; failures after its creation remove it and end in a PictureError.
[[noreturn]] void fail(const std::string& path, int error) {
    throw PictureError("cannot write " + path + ": " + std::strerror(error));
}

}  // namespace

void writePicture(const std::string& path, const std::string& bytes) {
    const std::string part = path + "." + std::to_string(::getpid()) + ".part";
    // O_EXCL refuses a part file that already exists instead of writing into it.
    int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) fail(path, errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first, since close and unlink may change errno.
            const int error = errno;
            ::close(fd);
            ::unlink(part.c_str());
            fail(path, error);
        }
        // A write may take fewer bytes than asked; the loop goes on from there.
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 || std::rename(part.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(part.c_str());
        fail(path, error);
    }
}

}  // namespace vex
