// The record layer: the four data files, whole records read as values and written from them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "common/records.h"
#include "door/platform/platform.h"

namespace vex {

enum class RecordFile : uint8_t { Player = 1, Sector = 2, Planet = 3, Port = 4 };

class Journal;

std::size_t recordLength(RecordFile f);

// Opens a file for reading and writing, or creates it empty when that fails.
std::optional<FileSystem::Handle> openOrCreate(FileSystem& fs, std::string_view name);

// Every read hands out a copy of the record as the file holds it at that moment, so a command
// can keep what it read for as long as it likes and compare it with the file later; nothing is
// kept here but the files' handles.
class RecordStore {
  public:
    explicit RecordStore(FileSystem& fs) : fs_(fs) {}

    void attach(RecordFile f, FileSystem::Handle h) { handles_[index(f)] = h; }
    bool attached(RecordFile f) const { return handles_[index(f)].has_value(); }

    // Record n, or nothing unless exactly one whole record could be read.
    std::optional<PlayerRecord> readPlayer(uint16_t n) {
        return read<PlayerRecord>(RecordFile::Player, n);
    }
    std::optional<SectorRecord> readSector(uint16_t n) {
        return read<SectorRecord>(RecordFile::Sector, n);
    }
    std::optional<PlanetRecord> readPlanet(uint16_t n) {
        return read<PlanetRecord>(RecordFile::Planet, n);
    }
    std::optional<PortRecord> readPort(uint16_t n) { return read<PortRecord>(RecordFile::Port, n); }

    // Writes the record as record n. Record n may be an existing record or the one just past the
    // end (the file grows by one record); a write further out fails and writes nothing. A new
    // record that the system stores only in part (a full disk) is taken off again, so the file
    // keeps whole records only.
    bool write(uint16_t n, const PlayerRecord& r) { return put(RecordFile::Player, n, r); }
    bool write(uint16_t n, const SectorRecord& r) { return put(RecordFile::Sector, n, r); }
    bool write(uint16_t n, const PlanetRecord& r) { return put(RecordFile::Planet, n, r); }
    bool write(uint16_t n, const PortRecord& r) { return put(RecordFile::Port, n, r); }
    // Writes the record as the new record n at the end of the file; fails, writing nothing,
    // unless n is the file's record count. The callers that add a record find n as the first
    // record that cannot be read, and a read that fails inside the file (a disk fault) must not
    // make them write over the record there.
    bool append(uint16_t n, const PlayerRecord& r) { return add(RecordFile::Player, n, r); }
    bool append(uint16_t n, const PlanetRecord& r) { return add(RecordFile::Planet, n, r); }

    FileSystem& files() { return fs_; }
    // Every write and cut of a record file goes through the journal from here on (nullptr: to
    // the files directly).
    void useJournal(Journal* journal) { journal_ = journal; }

  private:
    static std::size_t index(RecordFile f) { return static_cast<std::size_t>(f) - 1; }

    template <typename Record>
    std::optional<Record> read(RecordFile f, uint16_t n) {
        std::array<uint8_t, Record::kSize> raw{};
        if (!readBytes(f, n, raw)) return std::nullopt;
        Record r;
        r.decode(raw);
        return r;
    }
    template <typename Record>
    bool put(RecordFile f, uint16_t n, const Record& r) {
        std::array<uint8_t, Record::kSize> raw{};
        r.encode(raw);
        return writeBytes(f, n, raw);
    }
    template <typename Record>
    bool add(RecordFile f, uint16_t n, const Record& r) {
        std::array<uint8_t, Record::kSize> raw{};
        r.encode(raw);
        return appendBytes(f, n, raw);
    }

    bool readBytes(RecordFile f, uint16_t n, std::span<uint8_t> out);
    // The one way a record's bytes reach a file: record n overwritten, or added when n is the
    // record count. Every write and append of the game passes here.
    bool writeBytes(RecordFile f, uint16_t n, std::span<const uint8_t> bytes);
    // An append: writeBytes, only when n is the record count.
    bool appendBytes(RecordFile f, uint16_t n, std::span<const uint8_t> bytes);
    // The file system's write and cut, through the journal when there is one.
    long writeFile(RecordFile f, uint64_t offset, std::span<const uint8_t> bytes);
    bool cutFile(RecordFile f, uint64_t size);

    FileSystem& fs_;
    std::array<std::optional<FileSystem::Handle>, 4> handles_{};
    Journal* journal_ = nullptr;
};

}  // namespace vex
