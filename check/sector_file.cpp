// Reading the sector table from the sector file.
#include "check/sector_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "common/file_names.h"
#include "common/journal_format.h"

namespace vex {
namespace {

[[noreturn]] void fail(const char* action, const std::string& name, int error) {
    throw SectorFileError("cannot " + std::string(action) + " " + name + ": " +
                          std::strerror(error));
}

// The sectors as the game's next start will find them: a journal beside the file that holds an
// unfinished command of this universe would give the sector file its image's bytes back.
void rollBack(const std::string& path, std::vector<uint8_t>& bytes, std::size_t& got) {
    const std::size_t slash = path.rfind('/');
    const std::string journal =
        (slash == std::string::npos ? "" : path.substr(0, slash + 1)) + kJournalFile;
    int fd = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return;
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
    if (!found.image) return;
    const std::vector<uint8_t>& was = found.image->files[journal::kSectorsInImage];
    if (!journal::sameUniverse(was, std::span(bytes.data(), got))) return;
    got = std::min(was.size(), bytes.size());
    std::copy_n(was.begin(), got, bytes.begin());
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
    rollBack(path, bytes, got);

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
