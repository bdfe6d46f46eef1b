// Reading the sector table from the sector file, whole, short or missing.
#include "check/sector_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/file_names.h"
#include "common/journal_format.h"
#include "tests/support/fake_platform.h"

namespace vex {
namespace {

using test::TempDir;

// Sector files are built from sample records, cut or extended, and given to loadSectors(), whose
// table and count of missing records are then compared with the same samples. fileOf() strings
// together encoded(sample(s)) from record 0 on, so the expected content of a sector follows from
// its number alone. The journal test puts a journal beside the file and checks when its image is
// read in place of the file's own records.
std::string encoded(const SectorRecord& r) {
    std::array<uint8_t, SectorRecord::kSize> raw{};
    r.encode(raw);
    return std::string(raw.begin(), raw.end());
}

SectorRecord sample(uint16_t s) {
    SectorRecord r;
    // No sample equals an empty record, so a sector that was not read cannot pass for one that
    // was. Warp 300 is off the map and must still come back unchanged.
    r.warps = {uint16_t(s + 1), uint16_t(s + 2), 300};
    r.planet = s == 7 ? 3 : 0;
    r.owner = s;
    return r;
}

// Record 0 comes first, so a file of n records holds sectors 1 to n - 1, and sector s starts at
// byte 20 * s.
std::string fileOf(int records) {
    std::string bytes;
    for (int s = 0; s < records; ++s) bytes += encoded(sample(static_cast<uint16_t>(s)));
    return bytes;
}

TEST(SectorFile, ReadsSectors1To200) {
    TempDir dir;
    dir.write("SECTORS.DAT", fileOf(201) + "extra bytes are not looked at");
    LoadedSectors loaded = loadSectors(dir.file("SECTORS.DAT"), "SECTORS.DAT");
    EXPECT_EQ(loaded.missing, 0u);
    // The file's record 0 is a sample with warps, yet the table's entry 0 stays empty.
    EXPECT_EQ(loaded.sectors[0], SectorRecord{});
    for (uint16_t s = 1; s <= 200; ++s) EXPECT_EQ(loaded.sectors[s], sample(s)) << s;
}

TEST(SectorFile, MissingRecordsAreSectorsWithoutWarps) {
    struct Case {
        std::size_t bytes;
        unsigned missing;
    };
    // Whole records 0 to 100, and a part of 101 that does not count.
    for (Case c : {Case{101 * 20 + 13, 100}, Case{0, 200}, Case{20, 200}, Case{200 * 20, 1},
                   Case{200 * 20 + 19, 1}}) {
        TempDir dir;
        dir.write("SECTORS.DAT", fileOf(201).substr(0, c.bytes));
        LoadedSectors loaded = loadSectors(dir.file("SECTORS.DAT"), "SECTORS.DAT");
        EXPECT_EQ(loaded.missing, c.missing) << c.bytes;
        // The number of the last sector read: 100 missing leaves sectors 1 to 100, and those after
        // it must be empty.
        uint16_t whole = static_cast<uint16_t>(200 - c.missing);
        for (uint16_t s = 1; s <= 200; ++s)
            EXPECT_EQ(loaded.sectors[s], s <= whole ? sample(s) : SectorRecord{})
                << c.bytes << " " << s;
    }
}

TEST(SectorFile, AFileThatCannotBeReadIsAnErrorNamingIt) {
    TempDir dir;
    auto errorOf = [&] {
        try {
            loadSectors(dir.file("SECTORS.DAT"), "SECTORS.DAT");
        } catch (const GameFileError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(errorOf(), "cannot open SECTORS.DAT: No such file or directory");
    // A directory in the file's place can be opened but not read, which reaches the second kind of
    // error. The messages hold the name passed in, not the path of the temporary directory.
    ASSERT_EQ(::mkdir(dir.file("SECTORS.DAT").c_str(), 0755), 0);
    EXPECT_EQ(errorOf(), "cannot read SECTORS.DAT: Is a directory");
}

// A command cut short by a kill or a power cut made the file 150 records long; the game's
// journal holds the 120 it had before, and the game's next start will give it those back.
TEST(SectorFile, AJournalLeftBehindIsReadAsTheGameWillRollItBack) {
    auto journalOf = [](const std::string& sectors, bool withImage) {
        // No boot is given, so the image goes back whatever boot the test runs in.
        const journal::Header header{3, 0x10000};
        auto head = journal::encodeHeader(header);
        std::string bytes(head.begin(), head.end());
        if (withImage) {
            journal::Image image{3, 1, {}, {}};
            image.files[journal::kSectorsInImage].assign(sectors.begin(), sectors.end());
            const auto slot = journal::encodeImage(image);
            // The gap between header and slot is filled with zeros, so no transaction is marked as
            // at work.
            bytes.resize(journal::slotOffset(header, 0));
            bytes.append(slot.begin(), slot.end());
        }
        return bytes;
    };
    std::string otherUniverse = fileOf(120);
    otherUniverse[20 * 9] = 99;  // a warp of sector 9
    struct Case {
        const char* what;
        std::string journal;
        unsigned missing;
    };
    // The image of 120 records holds sectors 1 to 119, so 81 are missing; the file of 150 holds 1
    // to 149, so 51 are. A count of 51 thus shows that the journal was passed over. The last
    // journal is cut to 20 bytes, half of its header.
    const Case cases[] = {
        {"its image", journalOf(fileOf(120), true), 81},
        {"no image", journalOf(fileOf(120), false), 51},
        {"another universe's", journalOf(otherUniverse, true), 51},
        {"not whole", journalOf(fileOf(120), true).substr(0, 20), 51},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.what);
        TempDir dir;
        dir.write("SECTORS.DAT", fileOf(150));
        dir.write(kJournalFile, tc.journal);
        LoadedSectors loaded = loadSectors(dir.file("SECTORS.DAT"), "SECTORS.DAT");
        EXPECT_EQ(loaded.missing, tc.missing);
        EXPECT_EQ(loaded.sectors[100], sample(100));
        // Loading only reads: the short file and the journal must both be left for the game to
        // roll back.
        EXPECT_EQ(dir.read("SECTORS.DAT"), fileOf(150));
        EXPECT_EQ(dir.read(kJournalFile), tc.journal);
    }
}

TEST(SectorFile, ShortFileWarningCountsTheMissingRecords) {
    EXPECT_EQ(shortFileWarning("SECTORS.DAT", 1),
              "warning: SECTORS.DAT is short, 1 sector record is missing; taken as a sector "
              "without warps");
    EXPECT_EQ(shortFileWarning("SECTORS.DAT", 100),
              "warning: SECTORS.DAT is short, 100 sector records are missing; taken as sectors "
              "without warps");
}

}  // namespace
}  // namespace vex
