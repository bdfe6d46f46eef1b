// Standard input, output and error that a program was started without.
#include "common/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

namespace vex {

bool fillStandardDescriptors() {
    bool missing = false;
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1) continue;
        if (fd != STDERR_FILENO) missing = true;
        int null = ::open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
    return missing;
}

}  // namespace vex
