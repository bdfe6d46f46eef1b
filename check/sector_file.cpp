// Reading the sector table from the sector file.
#include "check/sector_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace vex {
namespace {

[[noreturn]] void fail(const char* action, const std::string& name, int error) {
    throw SectorFileError("cannot " + std::string(action) + " " + name + ": " +
                          std::strerror(error));
}

}  // namespace

LoadedSectors loadSectors(const std::string& path, const std::string& name) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("open", name, errno);
    // Records 0 to 200; record 0 is read along but not used.
    std::vector<uint8_t> bytes((kSectorCount + 1) * SectorRecord::kSize);
    std::size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int error = errno;
            ::close(fd);
            fail("read", name, error);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);

    LoadedSectors loaded;
    for (uint16_t s = 1; s <= kSectorCount; ++s) {
        std::size_t at = s * SectorRecord::kSize;
        if (at + SectorRecord::kSize > got) {
            ++loaded.missing;
            continue;
        }
        loaded.sectors[s].decode(
            std::span<const uint8_t, SectorRecord::kSize>(bytes.data() + at, SectorRecord::kSize));
    }
    return loaded;
}

std::string shortFileWarning(const std::string& name, unsigned missing) {
    return "warning: " + name + " is short, " + std::to_string(missing) +
           (missing == 1 ? " sector record is missing; taken as a sector without warps"
                         : " sector records are missing; taken as sectors without warps");
}

}  // namespace vex
