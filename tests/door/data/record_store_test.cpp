// The record layer on real files: whole records read and written in place, appends at the end,
// and failures that leave buffers and files alone.
#include "door/data/record_store.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/file_names.h"
#include "tests/support/door_fixture.h"
#include "tests/support/faulty_file_system.h"

namespace vex {
namespace {

using test::TempDir;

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

class RecordStoreTest : public ::testing::Test {
  protected:
    TempDir dir;
    PosixFileSystem fs{dir.path()};
    RecordStore store{fs};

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
    dir.write(kPlayerFile, bytesOf(p0) + bytesOf(p1));
    dir.write(kSectorFile, bytesOf(SectorRecord{}) + bytesOf(sectorWithWarps(2, 3, 4)));
    dir.write(kPlanetFile, bytesOf(sun) + bytesOf(mercury));
    dir.write(kPortFile, bytesOf(nowhere) + bytesOf(hq));
    attach(RecordFile::Player, kPlayerFile);
    attach(RecordFile::Sector, kSectorFile);
    attach(RecordFile::Planet, kPlanetFile);
    attach(RecordFile::Port, kPortFile);

    ASSERT_TRUE(store.readPlayer(0));
    EXPECT_EQ(store.player, p0);
    ASSERT_TRUE(store.readPlayer(1));
    EXPECT_EQ(store.player, p1);
    ASSERT_TRUE(store.readSector(1));
    EXPECT_EQ(store.sector, sectorWithWarps(2, 3, 4));
    ASSERT_TRUE(store.readPlanet(1));
    EXPECT_EQ(store.planet, mercury);
    ASSERT_TRUE(store.readPort(1));
    EXPECT_EQ(store.port, hq);
    ASSERT_TRUE(store.readPort(0));
    EXPECT_EQ(store.port, nowhere);
}

TEST_F(RecordStoreTest, ReadPastTheEndFailsAndLeavesTheBufferAsItWas) {
    dir.write(kSectorFile, bytesOf(SectorRecord{}) + bytesOf(sectorWithWarps(5, 6, 7)));
    attach(RecordFile::Sector, kSectorFile);
    ASSERT_TRUE(store.readSector(1));
    EXPECT_FALSE(store.readSector(2));
    EXPECT_FALSE(store.readSector(65535));
    EXPECT_EQ(store.sector, sectorWithWarps(5, 6, 7));
}

TEST_F(RecordStoreTest, ShortLastRecordFailsToReadAndLeavesTheBufferAlone) {
    const std::string whole = bytesOf(sectorWithWarps(1, 2, 3));
    dir.write(kSectorFile, whole + bytesOf(sectorWithWarps(9, 9, 9)).substr(0, 12));
    attach(RecordFile::Sector, kSectorFile);
    ASSERT_TRUE(store.readSector(0));
    EXPECT_FALSE(store.readSector(1));
    EXPECT_EQ(store.sector, sectorWithWarps(1, 2, 3));
}

TEST_F(RecordStoreTest, WriteInPlaceChangesOnlyThatRecord) {
    const std::string r0 = bytesOf(sectorWithWarps(1, 2, 3));
    const std::string r2 = bytesOf(sectorWithWarps(7, 8, 9));
    dir.write(kSectorFile, r0 + r0 + r2);
    attach(RecordFile::Sector, kSectorFile);
    store.sector = sectorWithWarps(4, 5, 6);
    store.sector.owner = 0x1234;
    ASSERT_TRUE(store.writeSector(1));
    EXPECT_EQ(dir.read(kSectorFile), r0 + bytesOf(store.sector) + r2);
}

TEST_F(RecordStoreTest, WriteAtTheRecordCountAppendsExactlyOneRecord) {
    attach(RecordFile::Player, kPlayerFile);  // created empty
    EXPECT_FALSE(store.readPlayer(0));
    store.player = test::makePlayer("Ann Lee", "Ann", 1);
    ASSERT_TRUE(store.writePlayer(0));
    const std::string first = bytesOf(store.player);
    EXPECT_EQ(dir.read(kPlayerFile), first);

    EXPECT_FALSE(store.readPlayer(1));  // the usual search for the end
    store.player.alias.assign("Bea");
    ASSERT_TRUE(store.writePlayer(1));
    EXPECT_EQ(dir.read(kPlayerFile), first + bytesOf(store.player));
    ASSERT_TRUE(store.readPlayer(1));
    EXPECT_EQ(store.player.alias.text(), "Bea");
}

TEST_F(RecordStoreTest, WriteBeyondTheRecordCountFailsAndWritesNothing) {
    attach(RecordFile::Player, kPlayerFile);
    store.player = test::makePlayer("Ann Lee", "Ann", 1);
    EXPECT_FALSE(store.writePlayer(4));  // would leave records 0 to 3 as zero bytes
    EXPECT_EQ(dir.read(kPlayerFile), "");

    ASSERT_TRUE(store.writePlayer(0));
    EXPECT_FALSE(store.writePlayer(2));
    EXPECT_EQ(dir.read(kPlayerFile).size(), PlayerRecord::kSize);
}

TEST_F(RecordStoreTest, WriteAfterAShortRecordReplacesItWithAWholeOne) {
    const std::string whole = bytesOf(sectorWithWarps(1, 2, 3));
    dir.write(kSectorFile, whole + whole.substr(0, 5));
    attach(RecordFile::Sector, kSectorFile);
    store.sector = sectorWithWarps(4, 5, 6);
    EXPECT_FALSE(store.writeSector(2));
    ASSERT_TRUE(store.writeSector(1));
    EXPECT_EQ(dir.read(kSectorFile), whole + bytesOf(store.sector));
}

TEST_F(RecordStoreTest, AnAppendWritesOnlyAtTheEndOfTheFile) {
    dir.write(kPlanetFile, std::string(2 * PlanetRecord::kSize, 'p'));
    attach(RecordFile::Planet, kPlanetFile);
    store.planet.name = TextField::padded("Rocky");
    // A read of record 1 that failed inside the file must not make an append write over it.
    EXPECT_FALSE(store.appendPlanet(1));
    EXPECT_FALSE(store.appendPlanet(3));
    EXPECT_EQ(dir.read(kPlanetFile), std::string(2 * PlanetRecord::kSize, 'p'));
    ASSERT_TRUE(store.appendPlanet(2));
    EXPECT_EQ(dir.read(kPlanetFile),
              std::string(2 * PlanetRecord::kSize, 'p') + bytesOf(store.planet));
}

TEST_F(RecordStoreTest, ANewRecordStoredOnlyInPartIsTakenOffAgain) {
    const std::string r0 = bytesOf(sectorWithWarps(1, 2, 3));
    dir.write(kSectorFile, r0);
    test::FaultyFileSystem full(fs, test::kDataWrite);
    RecordStore onFullDisk(full);
    onFullDisk.attach(RecordFile::Sector, *openOrCreate(full, kSectorFile));
    onFullDisk.sector = sectorWithWarps(4, 5, 6);
    full.failAt(1, test::FaultMode::Short);  // half of the record fits on the disk
    EXPECT_FALSE(onFullDisk.writeSector(1));
    EXPECT_EQ(dir.read(kSectorFile), r0);
    EXPECT_EQ(full.failures(), 1);
}

TEST_F(RecordStoreTest, FileWithoutAHandleFailsBothWays) {
    EXPECT_FALSE(store.readPort(0));
    EXPECT_FALSE(store.writePort(0));
}

}  // namespace
}  // namespace vex
