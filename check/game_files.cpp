// Reading the game's record files whole: the sector file for the report, all four for the map.
#include "check/game_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>

#include "common/file_names.h"

namespace vex {
namespace {

// Every record a 16-bit record number can name: players, planets and ports are found by the
// numbers that owner, planet and port fields hold.
constexpr std::size_t kNumberedRecords = 65536;

[[noreturn]] void fail(const char* action, const std::string& name, int error) {
    throw GameFileError("cannot " + std::string(action) + " " + name + ": " + std::strerror(error));
}

// The whole records of a file, from record 0.
template <typename Record>
std::vector<Record> recordsOf(const std::string& dir, const char* name) {
    const std::string bytes =
        readGameFile(dir + "/" + name, name, kNumberedRecords * Record::kSize);
    std::vector<Record> records(bytes.size() / Record::kSize);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    for (std::size_t n = 0; n < records.size(); ++n)
        records[n].decode(
            std::span<const uint8_t, Record::kSize>(data + n * Record::kSize, Record::kSize));
    return records;
}

}  // namespace

std::string readGameFile(const std::string& path, const std::string& name, std::size_t limit) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("open", name, errno);
    // Room for the file as it stands (a file that grows meanwhile is read on up to the limit).
    struct stat st {};
    std::size_t room = limit;
    if (::fstat(fd, &st) == 0 && st.st_size >= 0)
        room = std::min(limit, static_cast<std::size_t>(st.st_size) + 1);
    std::string bytes(room, '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got >= limit) break;
            bytes.resize(std::min(limit, 2 * got));
        }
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
    bytes.resize(got);
    return bytes;
}

GameRecords readGameRecords(const std::string& dir) {
    GameRecords records;
    records.players = recordsOf<PlayerRecord>(dir, kPlayerFile);
    records.sectors = sectorsFrom(readGameFile(dir + "/" + kSectorFile, kSectorFile,
                                               (kSectorCount + 1) * SectorRecord::kSize));
    records.planets = recordsOf<PlanetRecord>(dir, kPlanetFile);
    records.ports = recordsOf<PortRecord>(dir, kPortFile);
    return records;
}

}  // namespace vex
