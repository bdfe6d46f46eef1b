// The record layer: the four data files, one shared buffer per file, whole-record reads and writes.
#include "door/data/record_store.h"

#include "door/data/journal.h"

namespace vex {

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

bool RecordStore::readRecord(RecordFile f, uint16_t n) {
    const auto& h = handles_[index(f)];
    if (!h) return false;
    const std::size_t len = recordLength(f);
    std::array<uint8_t, PlayerRecord::kSize> raw{};
    long got = fs_.read(*h, static_cast<uint64_t>(n) * len, std::span(raw.data(), len));
    if (got != static_cast<long>(len)) return false;
    switch (f) {
        case RecordFile::Player:
            player.decode(std::span<const uint8_t, PlayerRecord::kSize>(raw.data(), len));
            break;
        case RecordFile::Sector:
            sector.decode(std::span<const uint8_t, SectorRecord::kSize>(raw.data(), len));
            break;
        case RecordFile::Planet:
            planet.decode(std::span<const uint8_t, PlanetRecord::kSize>(raw.data(), len));
            break;
        case RecordFile::Port:
            port.decode(std::span<const uint8_t, PortRecord::kSize>(raw.data(), len));
            break;
    }
    return true;
}

bool RecordStore::appendRecord(RecordFile f, uint16_t n) {
    const auto& h = handles_[index(f)];
    if (!h) return false;
    auto size = fs_.size(*h);
    if (!size || static_cast<uint64_t>(n) != *size / recordLength(f)) return false;
    return writeRecord(f, n);
}

bool RecordStore::writeRecord(RecordFile f, uint16_t n) {
    const auto& h = handles_[index(f)];
    if (!h) return false;
    const std::size_t len = recordLength(f);
    auto size = fs_.size(*h);
    if (!size || static_cast<uint64_t>(n) > *size / len) return false;
    std::array<uint8_t, PlayerRecord::kSize> raw{};
    switch (f) {
        case RecordFile::Player:
            player.encode(std::span<uint8_t, PlayerRecord::kSize>(raw.data(), len));
            break;
        case RecordFile::Sector:
            sector.encode(std::span<uint8_t, SectorRecord::kSize>(raw.data(), len));
            break;
        case RecordFile::Planet:
            planet.encode(std::span<uint8_t, PlanetRecord::kSize>(raw.data(), len));
            break;
        case RecordFile::Port:
            port.encode(std::span<uint8_t, PortRecord::kSize>(raw.data(), len));
            break;
    }
    const uint64_t at = static_cast<uint64_t>(n) * len;
    long stored = put(f, at, std::span<const uint8_t>(raw.data(), len));
    if (stored == static_cast<long>(len)) return true;
    if (stored > 0 && at + len > *size) cut(f, *size);
    return false;
}

long RecordStore::put(RecordFile f, uint64_t offset, std::span<const uint8_t> bytes) {
    if (journal_) return journal_->write(f, offset, bytes);
    return fs_.write(*handles_[index(f)], offset, bytes);
}

bool RecordStore::cut(RecordFile f, uint64_t size) {
    if (journal_) return journal_->truncate(f, size);
    return fs_.truncate(*handles_[index(f)], size);
}

}  // namespace vex
