// A whole generator run on a temporary game directory: headings, files and their records.
#include "init/generator.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "common/file_names.h"
#include "init/record_output.h"
#include "tests/support/door_fixture.h"
#include "tests/support/generator_headings.h"

namespace vex {
namespace {

using test::TempDir;

using test::kHeadings;

std::string run(const TempDir& dir, uint64_t seed) {
    uint64_t tick = seed;
    MixingRandom random(seed, [&tick] { return tick += 7; });
    std::ostringstream console;
    generateUniverse(dir.path(), random, console);
    return console.str();
}

TEST(Generator, WritesTheFourFilesUnderItsHeadings) {
    TempDir dir;
    EXPECT_EQ(run(dir, 11), kHeadings);
    EXPECT_EQ(dir.read(kPlayerFile).size(), 4u * 92);
    EXPECT_EQ(dir.read(kSectorFile).size(), 201u * 20);
    EXPECT_EQ(dir.read(kPlanetFile).size(), 14u * 62);
    EXPECT_EQ(dir.read(kPortFile).size(), 51u * 63);
    EXPECT_FALSE(dir.exists(kLogFile));
}

TEST(Generator, TheFilesAgreeWithOneAnother) {
    for (uint64_t seed : {1, 2, 3, 50, 999}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TempDir dir;
        run(dir, seed);
        auto players = test::loadPlayers(dir);
        auto sectors = test::loadSectors(dir);
        auto planets = test::loadPlanets(dir);
        auto ports = test::loadPorts(dir);
        ASSERT_EQ(sectors.size(), 201u);
        ASSERT_EQ(planets.size(), 14u);
        ASSERT_EQ(ports.size(), 51u);
        uint16_t earth = planets[3].sector;
        EXPECT_EQ(players[0].sector, earth);
        EXPECT_EQ(sectors[earth].planet, 3);
        EXPECT_EQ(sectors[earth].port, 1);
        EXPECT_EQ(ports[1].sector, earth);
        EXPECT_EQ(planets[0].sector, 0);
        EXPECT_EQ(ports[0].sector, 0);
        // Ports: daily amounts drawn as multiples of 10 from 500 to 890 (950 at the Federation
        // HQ), ten days of them in stock, modes repeating every four ports.
        const char* modes[] = {"BBS", "BSS", "SSB", "SBB"};
        for (uint16_t p = 0; p < ports.size(); ++p) {
            for (int i = 0; i < 3; ++i) {
                const PortProduct& product = ports[p].product(kProducts[i]);
                if (p == 1) {
                    EXPECT_EQ(product.daily, 950);
                } else {
                    EXPECT_GE(product.daily, 500) << p;
                    EXPECT_LE(product.daily, 890) << p;
                    EXPECT_EQ(product.daily % 10, 0) << p;
                }
                EXPECT_EQ(product.qty, product.daily * 10) << p;
                EXPECT_EQ(product.mode, modes[p % 4][i]) << p;
            }
        }
        // Each planet and port is named by its own sector and by no other.
        for (uint16_t s = 0; s <= kSectorCount; ++s) {
            for (uint16_t p = 0; p < planets.size(); ++p)
                EXPECT_EQ(sectors[s].planet == p && p != 0, s != 0 && planets[p].sector == s)
                    << "planet " << p << " sector " << s;
            for (uint16_t p = 0; p < ports.size(); ++p)
                EXPECT_EQ(sectors[s].port == p && p != 0, s != 0 && ports[p].sector == s)
                    << "port " << p << " sector " << s;
        }
    }
}

TEST(Generator, ASeedAndClockMakeOneUniverse) {
    TempDir a, b, c;
    run(a, 5);
    run(b, 5);
    run(c, 6);
    for (const char* name : {kPlayerFile, kSectorFile, kPlanetFile, kPortFile})
        EXPECT_EQ(a.read(name), b.read(name)) << name;
    EXPECT_NE(a.read(kSectorFile), c.read(kSectorFile));
}

TEST(Generator, ReplacesTheOldGameAndLeavesOtherFilesAlone) {
    TempDir dir;
    dir.write(kPlayerFile, std::string(92 * 30, 'x'));
    dir.write(kSectorFile, std::string(20 * 300, 'x'));
    dir.write(kPlanetFile, std::string(62 * 20, 'x'));
    dir.write(kPortFile, std::string(7, 'x'));
    dir.write(kLogFile, "old log");
    dir.write(kScoreFile, "scores");
    dir.write(kWinnerFile, "w");
    dir.write("PLYR005.X", "flags");
    dir.write(kJournalFile, "the old game's journal");
    run(dir, 3);
    EXPECT_EQ(dir.read(kPlayerFile).size(), 4u * 92);
    EXPECT_EQ(dir.read(kSectorFile).size(), 201u * 20);
    EXPECT_EQ(dir.read(kPlanetFile).size(), 14u * 62);
    EXPECT_EQ(dir.read(kPortFile).size(), 51u * 63);
    EXPECT_EQ(dir.read(kPlayerFile).find('x'), std::string::npos);
    EXPECT_FALSE(dir.exists(kLogFile));
    EXPECT_FALSE(dir.exists(kJournalFile));
    EXPECT_EQ(dir.read(kScoreFile), "scores");
    EXPECT_EQ(dir.read(kWinnerFile), "w");
    EXPECT_EQ(dir.read("PLYR005.X"), "flags");
}

TEST(Generator, StopsAtAFileItCannotCreate) {
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file(kSectorFile).c_str(), 0755), 0);
    std::ostringstream console;
    MixingRandom random(1, [] { return uint64_t{0}; });
    try {
        generateUniverse(dir.path(), random, console);
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_STREQ(e.what(), "cannot create SECTORS.DAT: Is a directory");
    }
    EXPECT_EQ(console.str(), "");
}

}  // namespace
}  // namespace vex
