// The record layer: the four data files, whole records read as values and written from them.
#include "door/data/record_store.h"

#include "door/data/journal.h"

namespace vex {

// Moves fixed-length records between byte buffers and their files, with record n, counted from
// zero, at n times the buffer's length. Appends pass a stricter check on n, then share the path of
// overwrites, which ends in the journal when one is set and otherwise in the file system. Reads go
// straight to the file system, and a file with no handle attached fails either way.
std::size_t recordLength(RecordFile f) {
    switch (f) {
        case RecordFile::Player:
            return PlayerRecord::kSize;
        case RecordFile::Sector:
            return SectorRecord::kSize;
        case RecordFile::Planet:
            return PlanetRecord::kSize;
        case RecordFile::Port:
            return PortRecord::kSize;
    }
    return 0;
}

std::optional<FileSystem::Handle> openOrCreate(FileSystem& fs, std::string_view name) {
    if (auto h = fs.open(name, true)) return h;
    return fs.create(name);
}

bool RecordStore::readBytes(RecordFile f, uint16_t n, std::span<uint8_t> out) {
    const auto& h = handles_[index(f)];
    if (!h) return false;
    long got = fs_.read(*h, static_cast<uint64_t>(n) * out.size(), out);
    return got == static_cast<long>(out.size());
}

bool RecordStore::appendBytes(RecordFile f, uint16_t n, std::span<const uint8_t> bytes) {
    const auto& h = handles_[index(f)];
    if (!h) return false;
    auto size = fs_.size(*h);
    // The division drops a partial record at the end: with 100-byte records and 250 bytes the
    // count is 2, so only n = 2 passes.
    if (!size || static_cast<uint64_t>(n) != *size / bytes.size()) return false;
    return writeBytes(f, n, bytes);
}

bool RecordStore::writeBytes(RecordFile f, uint16_t n, std::span<const uint8_t> bytes) {
    const auto& h = handles_[index(f)];
    if (!h) return false;
    const std::size_t len = bytes.size();
    // Taken before the write, since a failed one is cut back to this length.
    auto size = fs_.size(*h);
    if (!size || static_cast<uint64_t>(n) > *size / len) return false;
    const uint64_t at = static_cast<uint64_t>(n) * len;
    long put = writeFile(f, at, bytes);
    if (put == static_cast<long>(len)) return true;
    // Only a write that reached past the old end can have left a partial new record.
    if (put > 0 && at + len > *size) cutFile(f, *size);
    return false;
}

long RecordStore::writeFile(RecordFile f, uint64_t offset, std::span<const uint8_t> bytes) {
    if (journal_) return journal_->write(f, offset, bytes);
    // The handle is dereferenced unchecked, as writeBytes has already tested it.
    return fs_.write(*handles_[index(f)], offset, bytes);
}

bool RecordStore::cutFile(RecordFile f, uint64_t size) {
    if (journal_) return journal_->truncate(f, size);
    return fs_.truncate(*handles_[index(f)], size);
}

}  // namespace vex
