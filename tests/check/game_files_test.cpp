// The four record files read whole for the map: whole records only, and a missing file named.
#include "check/game_files.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "common/file_names.h"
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
