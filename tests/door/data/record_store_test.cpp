// The record layer on real files: whole records read as values and written in place, appends at
// the end, and failures that leave the files alone.
#include "door/data/record_store.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/file_names.h"
#include "tests/support/door_fixture.h"
#include "tests/support/faulty_file_system.h"

namespace vex {
namespace {

using test::TempDir;

// Gives the record as its own encode writes it. Expected files are built from this, so these tests
// check where the store puts records and how many bytes it writes, not the layout inside a record.
template <typename Record>
std::string bytesOf(const Record& r) {
    std::array<uint8_t, Record::kSize> raw{};
    r.encode(raw);
    return std::string(raw.begin(), raw.end());
}

SectorRecord sectorWithWarps(uint16_t a, uint16_t b, uint16_t c) {
    SectorRecord s;
    s.warps = {a, b, c};
    return s;
}

// The store starts with no file attached, and a test attaches just the ones it uses. The members
// depend on each other in the order declared: the file system needs the directory's path and the
// store needs the file system.
class RecordStoreTest : public ::testing::Test {
  protected:
    TempDir dir;
    PosixFileSystem fs{dir.path()};
    RecordStore store{fs};

    // A test that wants records in the file writes them before this call; a missing file is
    // created empty.
    void attach(RecordFile f, const char* name) { store.attach(f, *openOrCreate(fs, name)); }
};

TEST_F(RecordStoreTest, OpenOrCreateKeepsAnExistingFileAndCreatesAMissingOneEmpty) {
    dir.write(kSectorFile, "existing bytes");
    ASSERT_TRUE(openOrCreate(fs, kSectorFile));
    EXPECT_EQ(dir.read(kSectorFile), "existing bytes");
    ASSERT_TRUE(openOrCreate(fs, kPortFile));
    EXPECT_TRUE(dir.exists(kPortFile));
    EXPECT_EQ(dir.read(kPortFile), "");
}

TEST_F(RecordStoreTest, OpenOrCreateFailsWhenTheFileCanNeitherBeOpenedNorCreated) {
    // A directory under the file's name cannot be opened as a data file, and it also keeps a new
    // file from being created there.
    std::filesystem::create_directory(dir.file(kPlanetFile));
    EXPECT_FALSE(openOrCreate(fs, kPlanetFile));
}

TEST_F(RecordStoreTest, ReadsEachFileFromRecordZeroAtItsOwnLength) {
    PlayerRecord p0 = test::makePlayer("", "nobody", 1), p1 = test::makePlayer("", "Fed", 9999);
    PlanetRecord sun, mercury;
    sun.name = TextField::padded("Sun");
    mercury.name = TextField::padded("Mercury");
    mercury.sector = 15;
    PortRecord nowhere, hq;
    hq.name = TextField::padded("Federation HQ");
    hq.ore = {9500, 10, 950, 'B'};
    // Record 1 starts one record length into its file and differs from record 0, so a store that
    // counted from one or used another type's length would return the wrong record here.
    dir.write(kPlayerFile, bytesOf(p0) + bytesOf(p1));
    dir.write(kSectorFile, bytesOf(SectorRecord{}) + bytesOf(sectorWithWarps(2, 3, 4)));
    dir.write(kPlanetFile, bytesOf(sun) + bytesOf(mercury));
    dir.write(kPortFile, bytesOf(nowhere) + bytesOf(hq));
    attach(RecordFile::Player, kPlayerFile);
    attach(RecordFile::Sector, kSectorFile);
    attach(RecordFile::Planet, kPlanetFile);
    attach(RecordFile::Port, kPortFile);

    EXPECT_EQ(store.readPlayer(0), p0);
    EXPECT_EQ(store.readPlayer(1), p1);
    EXPECT_EQ(store.readSector(1), sectorWithWarps(2, 3, 4));
    EXPECT_EQ(store.readPlanet(1), mercury);
    EXPECT_EQ(store.readPort(1), hq);
    EXPECT_EQ(store.readPort(0), nowhere);
}

TEST_F(RecordStoreTest, AValueReadStaysAsItWasWhateverIsReadOrWrittenAfterIt) {
    dir.write(kSectorFile, bytesOf(sectorWithWarps(1, 2, 3)) + bytesOf(sectorWithWarps(5, 6, 7)));
    attach(RecordFile::Sector, kSectorFile);
    const std::optional<SectorRecord> first = store.readSector(0);
    // If the store handed out a view of a shared buffer, this read or the write after it would
    // change what first holds.
    ASSERT_TRUE(store.readSector(1));
    ASSERT_TRUE(store.write(0, sectorWithWarps(9, 9, 9)));
    EXPECT_EQ(first, sectorWithWarps(1, 2, 3));
    EXPECT_EQ(store.readSector(0), sectorWithWarps(9, 9, 9));
}

TEST_F(RecordStoreTest, ARecordNotWhollyInTheFileIsNotRead) {
    const std::string whole = bytesOf(sectorWithWarps(1, 2, 3));
    // Record 1 has only its first 12 bytes in the file. A read of it finds some data but must give
    // no value, not a record filled in part.
    dir.write(kSectorFile, whole + bytesOf(sectorWithWarps(9, 9, 9)).substr(0, 12));
    attach(RecordFile::Sector, kSectorFile);
    EXPECT_TRUE(store.readSector(0));
    EXPECT_FALSE(store.readSector(1));  // short
    EXPECT_FALSE(store.readSector(2));  // past the end
    EXPECT_FALSE(store.readSector(65535));
}

TEST_F(RecordStoreTest, WriteInPlaceChangesOnlyThatRecord) {
    const std::string r0 = bytesOf(sectorWithWarps(1, 2, 3));
    const std::string r2 = bytesOf(sectorWithWarps(7, 8, 9));
    // Different neighbours on both sides make a write that lands one record off, or runs past its
    // own length, show up when the whole file is compared.
    dir.write(kSectorFile, r0 + r0 + r2);
    attach(RecordFile::Sector, kSectorFile);
    SectorRecord changed = sectorWithWarps(4, 5, 6);
    changed.owner = 0x1234;
    ASSERT_TRUE(store.write(1, changed));
    EXPECT_EQ(dir.read(kSectorFile), r0 + bytesOf(changed) + r2);
}

TEST_F(RecordStoreTest, WriteAtTheRecordCountAppendsExactlyOneRecord) {
    attach(RecordFile::Player, kPlayerFile);  // created empty
    EXPECT_FALSE(store.readPlayer(0));
    PlayerRecord ann = test::makePlayer("Ann Lee", "Ann", 1);
    ASSERT_TRUE(store.write(0, ann));
    EXPECT_EQ(dir.read(kPlayerFile), bytesOf(ann));

    EXPECT_FALSE(store.readPlayer(1));  // the usual search for the end
    PlayerRecord bea = ann;
    bea.alias.assign("Bea");
    // The file holds one record, so number 1 is its end and the write appends. The failed read
    // just before must not get in the way of it.
    ASSERT_TRUE(store.write(1, bea));
    EXPECT_EQ(dir.read(kPlayerFile), bytesOf(ann) + bytesOf(bea));
    EXPECT_EQ(store.readPlayer(1), bea);
}

TEST_F(RecordStoreTest, WriteBeyondTheRecordCountFailsAndWritesNothing) {
    attach(RecordFile::Player, kPlayerFile);
    const PlayerRecord ann = test::makePlayer("Ann Lee", "Ann", 1);
    EXPECT_FALSE(store.write(4, ann));  // would leave records 0 to 3 as zero bytes
    EXPECT_EQ(dir.read(kPlayerFile), "");

    ASSERT_TRUE(store.write(0, ann));
    // With one record stored, 0 would be replaced and 1 appended, but 2 would leave a gap at
    // record 1.
    EXPECT_FALSE(store.write(2, ann));
    EXPECT_EQ(dir.read(kPlayerFile).size(), PlayerRecord::kSize);
}

TEST_F(RecordStoreTest, WriteAfterAShortRecordReplacesItWithAWholeOne) {
    const std::string whole = bytesOf(sectorWithWarps(1, 2, 3));
    // The five bytes left over do not count as a record, so the count is 1. That is why a write to
    // 2 is refused while a write to 1 goes over the fragment and leaves exactly two whole records.
    dir.write(kSectorFile, whole + whole.substr(0, 5));
    attach(RecordFile::Sector, kSectorFile);
    const SectorRecord next = sectorWithWarps(4, 5, 6);
    EXPECT_FALSE(store.write(2, next));
    ASSERT_TRUE(store.write(1, next));
    EXPECT_EQ(dir.read(kSectorFile), whole + bytesOf(next));
}

// Where write also replaces a stored record, append accepts just the number equal to the count.
// With two records, 1 lies inside the file and 3 would leave a gap, so of the three tried only 2
// goes through.
TEST_F(RecordStoreTest, AnAppendWritesOnlyAtTheEndOfTheFile) {
    dir.write(kPlanetFile, std::string(2 * PlanetRecord::kSize, 'p'));
    attach(RecordFile::Planet, kPlanetFile);
    PlanetRecord rocky;
    rocky.name = TextField::padded("Rocky");
    // A read of record 1 that failed inside the file must not make an append write over it.
    EXPECT_FALSE(store.append(1, rocky));
    EXPECT_FALSE(store.append(3, rocky));
    EXPECT_EQ(dir.read(kPlanetFile), std::string(2 * PlanetRecord::kSize, 'p'));
    ASSERT_TRUE(store.append(2, rocky));
    EXPECT_EQ(dir.read(kPlanetFile), std::string(2 * PlanetRecord::kSize, 'p') + bytesOf(rocky));
}

TEST_F(RecordStoreTest, ANewRecordStoredOnlyInPartIsTakenOffAgain) {
    const std::string r0 = bytesOf(sectorWithWarps(1, 2, 3));
    dir.write(kSectorFile, r0);
    test::FaultyFileSystem full(fs, test::kDataWrite);
    RecordStore onFullDisk(full);
    onFullDisk.attach(RecordFile::Sector, *openOrCreate(full, kSectorFile));
    // The fault is set after the file is opened and attached, so it strikes the write of the new
    // record.
    full.failAt(1, test::FaultMode::Short);  // half of the record fits on the disk
    EXPECT_FALSE(onFullDisk.write(1, sectorWithWarps(4, 5, 6)));
    // The half record has to be removed again, or the file would end in a fragment after a write
    // that reported failure.
    EXPECT_EQ(dir.read(kSectorFile), r0);
    // Shows that the write was refused because of the planned fault and not for some other reason.
    EXPECT_EQ(full.failures(), 1);
}

// Using a file that was never attached is an ordinary failure that the caller sees in the result,
// for reads and writes alike.
TEST_F(RecordStoreTest, FileWithoutAHandleFailsBothWays) {
    EXPECT_FALSE(store.readPort(0));
    EXPECT_FALSE(store.write(0, PortRecord{}));
}

}  // namespace
}  // namespace vex
