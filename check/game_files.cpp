// Reading the game's record files whole: the sector file for the report, all four for the map.
#include "check/game_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>
#include <string_view>

#include "common/boot_id.h"
#include "common/file_names.h"
#include "common/universe_replacement.h"

namespace vex {
namespace {

// Every record a 16-bit record number can name: players, planets and ports are found by the
// numbers that owner, planet and port fields hold.
constexpr std::size_t kNumberedRecords = 65536;

[[noreturn]] void fail(const char* action, const std::string& name, int error) {
    throw GameFileError("cannot " + std::string(action) + " " + name + ": " + std::strerror(error));
}

std::string inDir(const std::string& dir, const char* name) {
    return dir.empty() ? std::string(name) : dir + "/" + name;
}

// How many bytes of each file are read: every record that a 16-bit number can name (players,
// planets and ports are found by the numbers that owner, planet and port fields hold), and
// sectors 0 to 200.
constexpr std::array<std::size_t, journal::kFileCount> kLimits = {
    kNumberedRecords * PlayerRecord::kSize, (kSectorCount + 1) * SectorRecord::kSize,
    kNumberedRecords* PlanetRecord::kSize, kNumberedRecords* PortRecord::kSize};
constexpr std::array<const char*, journal::kFileCount> kNames = {kPlayerFile, kSectorFile,
                                                                 kPlanetFile, kPortFile};

// The whole records of a file's bytes, from record 0.
template <typename Record>
std::vector<Record> recordsOf(const std::string& bytes) {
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

std::optional<GameFileBytes> journalImage(const std::string& dir, const std::string& sectorBytes) {
    int fd = ::open(inDir(dir, kJournalFile).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        fail("open", kJournalFile, errno);
    }
    int error = 0;
    const journal::Contents found =
        journal::readJournal([fd, &error](uint64_t offset, std::span<uint8_t> out) -> long {
            std::size_t done = 0;
            while (done < out.size()) {
                ssize_t n = ::pread(fd, out.data() + done, out.size() - done,
                                    static_cast<off_t>(offset + done));
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) {
                    error = errno;
                    return -1;
                }
                if (n == 0) break;
                done += static_cast<std::size_t>(n);
            }
            return static_cast<long>(done);
        });
    ::close(fd);
    if (found.unreadable) fail("read", kJournalFile, error);
    if (!journal::rollsBack(found, systemBootId())) return std::nullopt;
    const auto& files = found.image->files;
    const auto* fileSectors = reinterpret_cast<const uint8_t*>(sectorBytes.data());
    if (!journal::sameUniverse(files[journal::kSectorsInImage],
                               std::span(fileSectors, sectorBytes.size())))
        return std::nullopt;
    GameFileBytes image;
    for (std::size_t f = 0; f < files.size(); ++f)
        image[f].assign(files[f].begin(), files[f].end());
    return image;
}

GameRecords readGameRecords(const std::string& dir) {
    GameFileBytes bytes;
    // A universe being put in place is read as it will be once that is finished, without the
    // old one's journal.
    const bool replacing = replacementUnderWay(dir);
    for (std::size_t f = 0; f < bytes.size(); ++f)
        bytes[f] = readGameFile(settledFile(dir, kNames[f]), kNames[f], kLimits[f]);
    if (auto image = replacing ? std::nullopt : journalImage(dir, bytes[journal::kSectorsInImage]))
        for (std::size_t f = 0; f < bytes.size(); ++f) bytes[f] = (*image)[f].substr(0, kLimits[f]);
    GameRecords records;
    records.players = recordsOf<PlayerRecord>(bytes[0]);
    records.sectors = sectorsFrom(bytes[journal::kSectorsInImage]);
    records.planets = recordsOf<PlanetRecord>(bytes[2]);
    records.ports = recordsOf<PortRecord>(bytes[3]);
    return records;
}

}  // namespace vex
