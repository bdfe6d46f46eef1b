// The record layer: the four data files, one shared buffer per file, whole-record reads and writes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/records.h"
#include "door/platform/platform.h"

namespace vex {

enum class RecordFile : uint8_t { Player = 1, Sector = 2, Planet = 3, Port = 4 };

class Journal;

std::size_t recordLength(RecordFile f);

// Opens a file for reading and writing, or creates it empty when that fails.
std::optional<FileSystem::Handle> openOrCreate(FileSystem& fs, std::string_view name);

class RecordStore {
  public:
    explicit RecordStore(FileSystem& fs) : fs_(fs) {}

    // The four shared buffers: a read fills one, a write stores one; each keeps its content
    // until the next successful read into it.
    PlayerRecord player;
    SectorRecord sector;
    PlanetRecord planet;
    PortRecord port;

    void attach(RecordFile f, FileSystem::Handle h) { handles_[index(f)] = h; }
    bool attached(RecordFile f) const { return handles_[index(f)].has_value(); }

    // Reads record n into the file's buffer. Fails, leaving the buffer as it was, unless exactly
    // one whole record could be read.
    bool readRecord(RecordFile f, uint16_t n);
    // Writes the file's buffer as record n. Record n may be an existing record or the one just
    // past the end (the file grows by one record); a write further out fails and writes nothing.
    // A new record that the system stores only in part (a full disk) is taken off again, so the
    // file keeps whole records only.
    bool writeRecord(RecordFile f, uint16_t n);
    // Writes the file's buffer as the new record n at the end of the file; fails, writing
    // nothing, unless n is the file's record count. The callers that add a record find n as the
    // first record that cannot be read, and a read that fails inside the file (a disk fault)
    // must not make them write over the record there.
    bool appendRecord(RecordFile f, uint16_t n);

    bool readPlayer(uint16_t n) { return readRecord(RecordFile::Player, n); }
    bool readSector(uint16_t n) { return readRecord(RecordFile::Sector, n); }
    bool readPlanet(uint16_t n) { return readRecord(RecordFile::Planet, n); }
    bool readPort(uint16_t n) { return readRecord(RecordFile::Port, n); }
    bool writePlayer(uint16_t n) { return writeRecord(RecordFile::Player, n); }
    bool writeSector(uint16_t n) { return writeRecord(RecordFile::Sector, n); }
    bool writePlanet(uint16_t n) { return writeRecord(RecordFile::Planet, n); }
    bool writePort(uint16_t n) { return writeRecord(RecordFile::Port, n); }
    bool appendPlayer(uint16_t n) { return appendRecord(RecordFile::Player, n); }
    bool appendPlanet(uint16_t n) { return appendRecord(RecordFile::Planet, n); }

    FileSystem& files() { return fs_; }
    // Every write and cut of a record file goes through the journal from here on (nullptr: to
    // the files directly).
    void useJournal(Journal* journal) { journal_ = journal; }

  private:
    static std::size_t index(RecordFile f) { return static_cast<std::size_t>(f) - 1; }
    long put(RecordFile f, uint64_t offset, std::span<const uint8_t> bytes);
    bool cut(RecordFile f, uint64_t size);
    FileSystem& fs_;
    std::array<std::optional<FileSystem::Handle>, 4> handles_{};
    Journal* journal_ = nullptr;
};

}  // namespace vex
