// The four record files read whole for the map: whole records only, and a missing file named.
#include "check/game_files.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "common/file_names.h"
#include "common/journal_format.h"
#include "common/universe_replacement.h"
#include "tests/support/door_fixture.h"

namespace vex {
namespace {

TEST(GameFiles, TheFourFilesAreReadAsWholeRecords) {
    test::TempDir dir;
    test::Universe u = test::Universe::basic();
    u.players.push_back(test::makePlayer("Ann Smith", "Ann", 40));
    u.save(dir);
    dir.write(kPlanetFile, dir.read(kPlanetFile) + "part of a record");
    const GameRecords r = readGameRecords(dir.path());
    EXPECT_EQ(r.players, u.players);
    EXPECT_EQ(r.planets, u.planets);
    EXPECT_EQ(r.ports, u.ports);
    EXPECT_EQ(r.sectors.missing, 0u);
    for (uint16_t s = 1; s <= kSectorCount; ++s) EXPECT_EQ(r.sectors.sectors[s], u.sectors[s]);
}

std::vector<uint8_t> bytesOf(const std::string& s) {
    return {s.begin(), s.end()};
}

// A journal with one image of the four files.
std::string journalOf(const journal::Files& files) {
    const journal::Image image{5, 1, files, {}};
    const journal::Header header{5, journal::slotSizeFor(image)};
    const auto head = journal::encodeHeader(header);
    std::string bytes(head.begin(), head.end());
    const auto slot = journal::encodeImage(image);
    bytes.resize(journal::slotOffset(header, 0));
    bytes.append(slot.begin(), slot.end());
    return bytes;
}

// A kill in the middle of a command left Venus in Ann's hands and her ship record half written;
// the journal holds the four files as they were before, and the map shows those, as the game's
// next start will have them. A journal of another universe is not looked at.
TEST(GameFiles, AJournalLeftBehindIsReadAsTheGameWillRollItBack) {
    test::TempDir dir;
    test::Universe before = test::Universe::basic();
    before.save(dir);
    journal::Files image = {bytesOf(dir.read(kPlayerFile)), bytesOf(dir.read(kSectorFile)),
                            bytesOf(dir.read(kPlanetFile)), bytesOf(dir.read(kPortFile))};
    test::Universe during = before;
    during.planets[2].owner = 4;
    during.players.push_back(test::makePlayer("Ann Smith", "Ann", 15));
    during.save(dir);
    dir.write(kPlayerFile, dir.read(kPlayerFile).substr(0, 4 * 92 + 50));

    dir.write(kJournalFile, journalOf(image));
    GameRecords r = readGameRecords(dir.path());
    EXPECT_EQ(r.players, before.players);
    EXPECT_EQ(r.planets, before.planets);

    image[journal::kSectorsInImage][20 * 9] = 99;  // another universe: a warp of sector 9 differs
    dir.write(kJournalFile, journalOf(image));
    r = readGameRecords(dir.path());
    EXPECT_EQ(r.planets, during.planets);
    EXPECT_EQ(r.players.size(), 4u);
}

// zarninit was killed while it put a new universe in place: the new files under their new names
// beside the old game and its journal. Both the map and the report read the new universe, as the
// next start will finish it; without the marker the new files are nothing to them.
TEST(GameFiles, AUniverseBeingPutInPlaceIsReadAsItWillBeFinished) {
    test::TempDir dir;
    test::Universe old = test::Universe::basic();
    old.players.push_back(test::makePlayer("Ann Smith", "Ann", 15));
    old.save(dir);
    dir.write(kJournalFile,
              journalOf({bytesOf(dir.read(kPlayerFile)), bytesOf(dir.read(kSectorFile)),
                         bytesOf(dir.read(kPlanetFile)), bytesOf(dir.read(kPortFile))}));
    test::TempDir made;
    test::Universe fresh = test::Universe::basic();
    fresh.sectors[9].warps[0] = 33;
    fresh.planets[2].owner = 4;
    fresh.save(made);
    for (const char* name : {kPlayerFile, kSectorFile, kPlanetFile, kPortFile})
        dir.write(newFileName(name), made.read(name));
    for (const bool underWay : {false, true}) {
        SCOPED_TRACE(underWay ? "under way" : "new files left over without the marker");
        if (underWay) dir.write(kReplacementMarker, "");
        const test::Universe& expected = underWay ? fresh : old;
        const GameRecords r = readGameRecords(dir.path());
        EXPECT_EQ(r.players, expected.players);
        EXPECT_EQ(r.planets, expected.planets);
        EXPECT_EQ(r.sectors.sectors[9], expected.sectors[9]);
        const LoadedSectors loaded = loadSectors(settledFile(dir.path(), kSectorFile), kSectorFile);
        EXPECT_EQ(loaded.sectors[9], expected.sectors[9]);
    }
}

TEST(GameFiles, AMissingFileIsAnErrorNamingIt) {
    for (const char* name : {kPlayerFile, kSectorFile, kPlanetFile, kPortFile}) {
        test::TempDir dir;
        test::Universe::basic().save(dir);
        std::remove(dir.file(name).c_str());
        try {
            readGameRecords(dir.path());
            ADD_FAILURE() << name << " was not missed";
        } catch (const GameFileError& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("cannot open ") + name + ": No such file or directory");
        }
    }
}

}  // namespace
}  // namespace vex
