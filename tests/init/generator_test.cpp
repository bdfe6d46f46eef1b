// A whole generator run on a temporary game directory: headings, files and their records.
#include "init/generator.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "common/file_names.h"
#include "init/new_universe.h"
#include "init/record_output.h"
#include "tests/support/door_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/generator_headings.h"

namespace vex {
namespace {

using test::TempDir;

using test::kHeadings;

// The clock starts at the seed and moves on by 7 at each reading, so the seed alone fixes the
// whole run, re-seeds included. The clock refers to tick, which must therefore outlive random. The
// result is the console text.
std::string run(const TempDir& dir, uint64_t seed) {
    uint64_t tick = seed;
    MixingRandom random(seed, [&tick] { return tick += 7; });
    std::ostringstream console;
    generateUniverse(dir.path(), random, console);
    return console.str();
}

// Each size is a record count times a record length, with the unused record 0 counted in: sectors
// 0 to 200 make 201 records of 20 bytes, ports 0 to 50 make 51 of 63. A new game starts without a
// log.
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
        // Earth is planet 3 and its sector is drawn, so the expected number has to come from the
        // planet file itself.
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
        // The mode row follows from the port number: port 6 has 6 % 4 = 2 and so SSB. Port 0 is
        // checked like the others, since its unused record is filled from the same draws.
        for (uint16_t p = 0; p < ports.size(); ++p) {
            for (int i = 0; i < 3; ++i) {
                const PortProduct& product = ports[p].product(kProducts[i]);
                // Port 1 has a fixed amount that lies outside the drawn range, so it needs its own
                // check.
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
            // Comparing two truth values checks both directions at once: the sector names the
            // planet exactly when the planet names the sector. Zero means none on either side,
            // hence the two guards; without them every sector without a planet would seem to hold
            // planet 0.
            for (uint16_t p = 0; p < planets.size(); ++p)
                EXPECT_EQ(sectors[s].planet == p && p != 0, s != 0 && planets[p].sector == s)
                    << "planet " << p << " sector " << s;
            for (uint16_t p = 0; p < ports.size(); ++p)
                EXPECT_EQ(sectors[s].port == p && p != 0, s != 0 && ports[p].sector == s)
                    << "port " << p << " sector " << s;
        }
    }
}

// The seed also starts the clock in run, so equal seeds repeat both. For a different seed the
// sector file is enough to show a different universe.
TEST(Generator, ASeedAndClockMakeOneUniverse) {
    TempDir a, b, c;
    run(a, 5);
    run(b, 5);
    run(c, 6);
    for (const char* name : {kPlayerFile, kSectorFile, kPlanetFile, kPortFile})
        EXPECT_EQ(a.read(name), b.read(name)) << name;
    EXPECT_NE(a.read(kSectorFile), c.read(kSectorFile));
}

// The game of an earlier run, with a log and files that are not the generator's.
void playedGame(const TempDir& dir) {
    // The old files differ in length from the new ones, 30 player records against 4 and 300
    // sectors against 201, so bytes left behind would show in the sizes. The port file is not even
    // one whole record: replacing a game must not depend on its files being readable.
    dir.write(kPlayerFile, std::string(92 * 30, 'x'));
    dir.write(kSectorFile, std::string(20 * 300, 'x'));
    dir.write(kPlanetFile, std::string(62 * 20, 'x'));
    dir.write(kPortFile, std::string(7, 'x'));
    dir.write(kLogFile, "old log");
    dir.write(kScoreFile, "scores");
    dir.write(kWinnerFile, "w");
    dir.write("PLYR005.X", "flags");
    dir.write(kJournalFile, "the old game's journal");
}

// The files in the kept folder, by bare name. A snapshot lists folders with a closing slash, and
// those entries are passed over. sizeof counts the closing NUL of the folder name, which makes up
// for the slash: for ZARNINIT.OLD it cuts 12 + 1 = 13 characters. That holds only while the
// constant is a char array and not a pointer.
std::map<std::string, std::string> keptGame(const TempDir& dir) {
    std::map<std::string, std::string> kept;
    for (const auto& [name, bytes] : dir.snapshot())
        if (name.starts_with(std::string(kKeptGameFolder) + "/") && !name.ends_with("/"))
            kept[name.substr(sizeof kKeptGameFolder)] = bytes;
    return kept;
}

TEST(Generator, ReplacesTheOldGameKeepsItAndLeavesOtherFilesAlone) {
    TempDir dir;
    playedGame(dir);
    const auto before = dir.snapshot();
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
    std::map<std::string, std::string> old;
    // The log and the journal belong to the replaced game and move with it, while the scores, the
    // winner file and PLYR005.X stay where they were. Every file must arrive in the folder byte
    // for byte.
    for (const char* name :
         {kPlayerFile, kSectorFile, kPlanetFile, kPortFile, kLogFile, kJournalFile})
        old[name] = before.at(name);
    EXPECT_EQ(keptGame(dir), old);
    // Beside the game only the folder: no new file is left under its other name.
    auto after = dir.snapshot();
    for (const auto& [name, bytes] : before) after.erase(name);
    for (const auto& [name, bytes] : keptGame(dir)) after.erase(kKeptGameFolder + ("/" + name));
    EXPECT_EQ(after,
              (std::map<std::string, std::string>{{kKeptGameFolder + std::string("/"), ""}}));
}

TEST(Generator, KeepsOnlyTheGameItReplacedLast) {
    TempDir dir;
    playedGame(dir);
    run(dir, 3);
    // Taken between the runs, because the universe of seed 3 is what the second run has to put in
    // the folder. The journal kept by the first run must be gone from there too.
    const auto first = dir.snapshot();
    run(dir, 4);
    // The first new universe had no log yet: the old game's log is not kept with it.
    EXPECT_EQ(keptGame(dir),
              (std::map<std::string, std::string>{{kPlayerFile, first.at(kPlayerFile)},
                                                  {kSectorFile, first.at(kSectorFile)},
                                                  {kPlanetFile, first.at(kPlanetFile)},
                                                  {kPortFile, first.at(kPortFile)}}));
}

// With no earlier game there is nothing to keep, and not even an empty folder may appear.
TEST(Generator, AFirstUniverseKeepsNothing) {
    TempDir dir;
    run(dir, 3);
    EXPECT_FALSE(dir.exists(kKeptGameFolder));
}

// Whatever stops the run before the new universe is whole, or before it may take the old one's
// place, leaves the directory as it was, byte for byte and name for name.
TEST(Generator, ARunStoppedShortLeavesTheGameAsItWas) {
    // The four ways to stop are a refusal by the callback, a write that fails midway, a folder
    // where a game file should be, and a plain file where the kept folder should be.
    enum class Stop { NotAllowed, DiskFull, FileIsAFolder, KeptFolderIsAFile };
    for (Stop stop :
         {Stop::NotAllowed, Stop::DiskFull, Stop::FileIsAFolder, Stop::KeptFolderIsAFile}) {
        SCOPED_TRACE(static_cast<int>(stop));
        TempDir dir;
        playedGame(dir);
        // Both obstacles are put in place before the snapshot is taken, so they count as part of
        // the directory that must come through unchanged.
        if (stop == Stop::FileIsAFolder) {
            std::filesystem::remove(dir.file(kPlanetFile));
            ASSERT_EQ(::mkdir(dir.file(kPlanetFile).c_str(), 0755), 0);
        }
        if (stop == Stop::KeptFolderIsAFile) dir.write(kKeptGameFolder, "mine");
        const auto before = dir.snapshot();
        std::ostringstream console;
        MixingRandom random(1, [] { return uint64_t{0}; });
        // Starting values that differ from what the cases expect, so a run that neither throws nor
        // returns false cannot pass.
        std::string error = "none";
        bool replaced = true;
        // The limit object ends with this block, ahead of the checks below. Its 1000 bytes have
        // room for 4 * 92 = 368 bytes of players but not for 201 * 20 = 4020 bytes of sectors.
        try {
            // ZARN.DAT fits, SECTORS.DAT does not.
            test::FileSizeLimit limit(stop == Stop::DiskFull ? 1000 : RLIM_INFINITY);
            replaced = generateUniverse(dir.path(), random, console,
                                        [stop] { return stop != Stop::NotAllowed; });
        } catch (const FileError& e) {
            error = e.what();
        }
        EXPECT_EQ(dir.snapshot(), before);
        switch (stop) {
            case Stop::NotAllowed:
                EXPECT_FALSE(replaced);
                // Everything but the closing line has been printed: permission is asked when the
                // universe is finished, and the game counts as initialized only after the files
                // have been replaced.
                EXPECT_EQ(console.str() + "*** Game initialized\n\n", kHeadings);
                break;
            case Stop::DiskFull:
                // The name in the message shows that new files are first written beside the old
                // ones with .NEW added, which is why a failed write leaves the game untouched.
                EXPECT_EQ(error, "cannot write SECTORS.DAT.NEW: File too large");
                break;
            case Stop::FileIsAFolder:
                EXPECT_EQ(error, "cannot replace PLANETS.DAT: Is a directory");
                // Nothing printed means that the obstacle was found before the first heading, not
                // after a universe had been made. The same holds for the case below.
                EXPECT_EQ(console.str(), "");
                break;
            case Stop::KeptFolderIsAFile:
                EXPECT_EQ(error, "cannot keep the old game in ZARNINIT.OLD: Not a directory");
                EXPECT_EQ(console.str(), "");
                break;
        }
    }
}

}  // namespace
}  // namespace vex
