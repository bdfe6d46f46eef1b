// Winning and ranking: the dominant player, the win, the experience scores and SCORES.DAT.
#include "door/world/ranking.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "common/file_names.h"
#include "door/session/terminal.h"
#include "tests/support/door_fixture.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/file_size_limit.h"

namespace vex {
namespace {

using test::DoorFixture;
using test::makePlayer;
using test::Universe;

// Dominance takes six of the ten planets, and the count is returned with the player. Two players
// cannot both reach six, so at most one qualifies: in the fourth case 12 wins with six although 7
// has a lower number and holds four. Factions count like players, while owner 0 does not. Without
// a dominant player both fields are 0.
TEST(WinCheck, FindsTheLowestPlayerWithSixPlanets) {
    const struct {
        std::array<uint16_t, 10> owners;
        Dominance expected;
    } cases[] = {
        {{9, 9, 9, 9, 9, 9, 0, 0, 0, 0}, {9, 6}},  {{0, 0, 0, 0, 9, 9, 9, 9, 9, 9}, {9, 6}},
        {{9, 9, 9, 9, 9, 4, 4, 4, 4, 4}, {0, 0}},  {{12, 12, 12, 12, 12, 12, 7, 7, 7, 7}, {12, 6}},
        {{2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, {2, 10}}, {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        Dominance d = findDominant(c.owners);
        EXPECT_EQ(d.player, c.expected.player);
        EXPECT_EQ(d.count, c.expected.count);
    }
}

// A universe in which player 4 "Ace" owns the planets given.
Universe planetsOwnedBy(std::initializer_list<uint16_t> planets) {
    Universe u = Universe::basic();
    // The basic universe fills numbers 0 to 3, so this player becomes number 4.
    u.players.push_back(makePlayer("Ann Ace", "Ace", 20));
    for (uint16_t p : planets) u.planets[p].owner = 4;
    return u;
}

// Player 4 owns eight bodies, but only 5 to 10 are planets, so the count is 6, exactly the 60%
// needed. This is announced without ending the game, hence no winner file.
TEST(WinCheck, AnnouncesADominantPlayer) {
    DoorFixture f;
    Universe u = planetsOwnedBy({5, 6, 7, 8, 9, 10, 11, 12});
    u.save(f.dir);
    f.open();
    f.platform.line.hangUpWhenDrained = false;
    ASSERT_TRUE(winCheck(*f.door));
    EXPECT_EQ(f.takeOutput(), "\r\n" + colourSequence(20) +
                                  "Ace now has 60% or more of the planets conquered!\r\n");
    EXPECT_EQ(f.door->world.dominantPlayer, 4);
    EXPECT_EQ(f.door->world.winCount, 6);
    EXPECT_FALSE(f.dir.exists(kWinnerFile));
}

// Again eight bodies are owned, but 11 to 13 are asteroids and only five count. Below six the
// count is not kept either: winCount stays 0, not 5.
TEST(WinCheck, FivePlanetsAndAsteroidsAreNoDominance) {
    DoorFixture f;
    planetsOwnedBy({1, 5, 6, 7, 8, 11, 12, 13}).save(f.dir);
    f.open();
    f.platform.line.hangUpWhenDrained = false;
    ASSERT_TRUE(winCheck(*f.door));
    EXPECT_EQ(f.takeOutput(), "");
    EXPECT_EQ(f.door->world.dominantPlayer, 0);
    EXPECT_EQ(f.door->world.winCount, 0);
}

// With all ten planets the winning message takes the place of the 60% one, the win is logged and
// the winner file is made.
TEST(WinCheck, AllTenPlanetsWinTheGame) {
    DoorFixture f;
    planetsOwnedBy({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}).save(f.dir);
    // Old content shows that the file is emptied if it already exists.
    f.dir.write(kWinnerFile, "old");
    f.open();
    f.platform.line.hangUpWhenDrained = false;
    ASSERT_TRUE(winCheck(*f.door));
    EXPECT_EQ(f.takeOutput(), "\r\n" + colourSequence(20) +
                                  "Ace has won the game! Game will be restarted again soon.\r\n");
    EXPECT_EQ(f.door->world.winCount, 10);
    EXPECT_EQ(f.dir.read(kLogFile), "\r\n03-05 09:07 Ace won the game!");
    ASSERT_TRUE(f.dir.exists(kWinnerFile));
    EXPECT_EQ(f.dir.read(kWinnerFile), "");
}

// Planets 1 to 6 are readable and would be enough for dominance, but the check fails as a whole
// and stores no dominant player from a partial count.
TEST(WinCheck, FailsWhenAPlanetCannotBeRead) {
    DoorFixture f;
    Universe u = planetsOwnedBy({1, 2, 3, 4, 5, 6});
    u.planets.resize(10);  // planets 0-9: planet 10 is missing
    u.save(f.dir);
    f.open();
    EXPECT_FALSE(winCheck(*f.door));
    EXPECT_EQ(f.door->world.dominantPlayer, 0);
}

// Player 4 with 1 asteroid, 2 ports, 3 sectors, fighters in 4 sectors and mines in 2 of them,
// and a ship of 10 holds, 100 fighters and 3 mines.
Holdings workedExample() {
    Holdings h;
    // The lists in Holdings start at number 1: index 10 is planet 11, the first asteroid, and
    // index 3 below is player 4. The asteroid brings 50 and the two ports 250 each, so 550 of the
    // expected 756 come from these; the sectors, forces and ship make up the other 206.
    h.planetOwners = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4};
    h.portOwners = {0, 4, 4};
    h.sectors.resize(200);
    for (int s : {10, 11, 12}) h.sectors[s].owner = 4;
    for (int s : {10, 20, 30, 40}) {
        // The amounts run from 370 to 1480, but a sector's fighters score the same whatever their
        // number.
        h.sectors[s].fighters = static_cast<uint16_t>(s * 37);
        h.sectors[s].fightersOwner = 4;
    }
    for (int s : {20, 50}) {
        h.sectors[s].mines = 1;
        h.sectors[s].minesOwner = 4;
    }
    PlayerRecord ship = makePlayer("Ann Ace", "Ace", 12);
    ship.holds = 10;
    ship.fighters = 100;
    ship.mines = 3;
    h.players = {PlayerRecord{}, PlayerRecord{}, PlayerRecord{}, ship};
    return h;
}

TEST(Ranking, ExperienceScoresAddUpHoldingsAndShip) {
    struct Case {
        const char* what;
        Holdings holdings;
        uint16_t player;
        uint16_t score;
    };
    // Starts each case from holdings that are empty apart from their size, 200 sectors and 10
    // player records, so a score comes only from what the case changes.
    auto with = [](auto change) {
        Holdings h;
        h.sectors.resize(200);
        h.players.resize(10);
        change(h);
        return h;
    };
    PlayerRecord big = makePlayer("Bo Big", "Big", 3);
    // 65535 holds with 3 fighters and 1 mine add up to 65536, which the 16-bit score turns into 0.
    big.holds = 65535;
    big.fighters = 3;
    big.mines = 1;
    // Sector 0 means the ship is out of play, so what it carries earns nothing.
    PlayerRecord dead = makePlayer("Dee Dead", "Dead", 0);
    PlayerRecord patrol = makePlayer("", "A Martian Patrol", 3);
    const Case cases[] = {
        {"worked example", workedExample(), 4, 756},
        {"planets 1-10 and asteroids",
         with([](Holdings& h) { h.planetOwners = {5, 0, 5, 0, 0, 0, 0, 0, 0, 5, 5, 5}; }), 5, 3100},
        {"fighters and mines count whatever their amount", with([](Holdings& h) {
             // With 65535 fighters in one sector the total is still only 57, so amounts are not
             // multiplied in.
             h.sectors[0] = {{}, 0, 0, 65535, 6, 1, 6, 0};
             h.sectors[1] = {{}, 0, 0, 0, 6, 0, 6, 6};
         }),
         6, 57},
        {"ports", with([](Holdings& h) {
             // Three ports at 250 each; the unowned one adds nothing.
             h.portOwners = {7, 7, 0, 7};
         }),
         7, 750},
        {"nobody collects nothing", with([](Holdings& h) {
             // Unowned planets must not pile up as a score for number 0.
             h.planetOwners = {0, 0};
         }),
         0, 0},
        {"a score wraps at 65536", with([&](Holdings& h) { h.players[4] = big; }), 5, 0},
        {"a ship out of play", with([&](Holdings& h) { h.players[7] = dead; }), 8, 0},
        {"a patrol", with([&](Holdings& h) { h.players[3] = patrol; }), 4, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(experienceScores(c.holdings)[c.player], c.score) << c.what;
}

// The worked example as files: player 4 "Ace" beside the factions' own holdings, a player who
// owns only ports 46-50, one who was killed, and a patrol.
Universe rankedUniverse() {
    // Added in this order, Ace is player 4, Dead 5, the patrol 6 and Portly 7. The owner numbers
    // below rely on that order.
    Universe u = Universe::basic();
    PlayerRecord ace = makePlayer("Ann Ace", "Ace of Spades", 12);
    ace.alias.assign("Ace");  // what an older, longer alias left after the NUL is not shown
    ace.holds = 10;
    ace.fighters = 100;
    ace.mines = 3;
    u.players.push_back(ace);
    u.players.push_back(makePlayer("Dee Dead", "Dead", 0));
    u.players.push_back(makePlayer("", "A Federation Patrol", 30));
    PlayerRecord portOwner = makePlayer("Paul Port", "Portly", 0);
    u.players.push_back(portOwner);
    u.planets[11].owner = 4;
    u.ports[2].owner = 4;
    u.ports[3].owner = 4;
    // Only ports up to 45 count. At 250 each these five would bring 1250 and put Portly in the
    // ranking, so his absence shows where the count stops.
    for (int p = 46; p <= 50; ++p) u.ports[p].owner = 7;
    for (int s : {10, 11, 12}) u.sectors[s].owner = 4;
    for (int s : {10, 20, 30, 40}) {
        u.sectors[s].fighters = static_cast<uint16_t>(s * 37);
        u.sectors[s].fightersOwner = 4;
    }
    for (int s : {20, 50}) {
        u.sectors[s].mines = 1;
        u.sectors[s].minesOwner = 4;
    }
    return u;
}

// The exact bytes for both the file and the screen. Scores go from high to low, equal ones in
// player order, as with the two factions at 1000. Players without a score are left out.
const char kRanking[] =
    "\r\nVexmoor player ranking\r\n\r\nExperience   Player\r\n==========   ======"
    "\r\n 1250        The Federation"
    "\r\n 1000        The Venusian Star Kingdom"
    "\r\n 1000        The Imperial Martian Space Navy"
    "\r\n  756        Ace"
    "\r\n";

TEST(Ranking, ShowsTheRankingAndWritesScoresDat) {
    DoorFixture f;
    rankedUniverse().save(f.dir);
    f.open();
    f.platform.line.hangUpWhenDrained = false;
    rankPlayers(*f.door);
    EXPECT_EQ(f.dir.read(kScoreFile), kRanking);
    EXPECT_EQ(f.takeOutput(),
              colourSequence(18) + "\r\nRanking players...\r\n" + colourSequence(12) + kRanking);
    // A second run must replace the file, not add to it.
    rankPlayers(*f.door);
    EXPECT_EQ(f.dir.read(kScoreFile), kRanking);
}

// Reading fails at port 45, after the new file was begun. The older ranking is then replaced by an
// empty file and the screen shows the heading alone, unlike a failed write, which keeps the old
// file.
TEST(Ranking, AnUnreadablePortLeavesTheFileEmpty) {
    DoorFixture f;
    Universe u = rankedUniverse();
    u.ports.resize(45);  // ports 0-44: port 45 is missing
    u.save(f.dir);
    f.dir.write(kScoreFile, "an older ranking");
    f.open();
    f.platform.line.hangUpWhenDrained = false;
    rankPlayers(*f.door);
    EXPECT_EQ(f.dir.read(kScoreFile), "");
    EXPECT_EQ(f.takeOutput(),
              colourSequence(18) + "\r\nRanking players...\r\n" + colourSequence(12));
}

TEST(Ranking, ALostLineStillWritesTheWholeRanking) {
    DoorFixture f;
    rankedUniverse().save(f.dir);
    f.dir.write(kScoreFile, "an older ranking");
    f.open();
    // Without a carrier nothing reaches the screen, but the file must not depend on the caller
    // still being there.
    f.platform.line.carrierOn = false;
    rankPlayers(*f.door);
    EXPECT_EQ(f.dir.read(kScoreFile), kRanking);
    EXPECT_EQ(f.takeOutput(), "");
}

// Sysops link the file into the BBS's own directories.
TEST(Ranking, ALinkedScoreFileIsReplacedWhereTheLinkLeadsAndKeepsItsPermissions) {
    DoorFixture f;
    rankedUniverse().save(f.dir);
    test::TempDir bbs;
    bbs.write("scores.txt", "an older ranking");
    namespace fs = std::filesystem;
    // Owner read and write plus group read differ from common defaults, so finding them again
    // shows they were carried over.
    fs::permissions(bbs.file("scores.txt"),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(bbs.file("scores.txt"), f.dir.file(kScoreFile));
    f.open();
    f.platform.line.hangUpWhenDrained = false;
    rankPlayers(*f.door);
    // Replacing the file by its name in the game directory would have turned the link into a plain
    // file and left the BBS with the old ranking.
    EXPECT_TRUE(fs::is_symlink(f.dir.file(kScoreFile)));
    EXPECT_EQ(bbs.read("scores.txt"), kRanking);
    EXPECT_EQ(fs::status(bbs.file("scores.txt")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // A link made before the first ranking, to a file that is not there yet.
    fs::remove(f.dir.file(kScoreFile));
    // A relative target is resolved from the directory that holds the link, not from the working
    // directory. This works here because both temporary directories lie side by side.
    fs::create_symlink("../" + fs::path(bbs.path()).filename().string() + "/new.txt",
                       f.dir.file(kScoreFile));
    rankPlayers(*f.door);
    EXPECT_TRUE(fs::is_symlink(f.dir.file(kScoreFile)));
    EXPECT_EQ(bbs.read("new.txt"), kRanking);
}

// The caller still sees the ranking; SCORES.DAT stays the older one, and nothing is left behind.
TEST(Ranking, ARankingThatCannotBeWrittenLeavesTheOldFile) {
    enum class Fault { DiskFull, ReplaceRefused, NotCreated };
    for (Fault fault : {Fault::DiskFull, Fault::ReplaceRefused, Fault::NotCreated}) {
        SCOPED_TRACE(static_cast<int>(fault));
        DoorFixture f;
        rankedUniverse().save(f.dir);
        f.dir.write(kScoreFile, "an older ranking");
        // Counts file openings and other changes but not plain writes, so the full disk needs a
        // means of its own below.
        test::FaultyFileSystem faulty(f.platform.directoryFiles(), test::kOpen | test::kOtherWrite);
        f.platform.interposeFiles(&faulty);
        f.open();
        f.platform.line.hangUpWhenDrained = false;
        // The new file is made (1), written (2) and put in place (3).
        faulty.failAt(fault == Fault::NotCreated ? 1 : fault == Fault::ReplaceRefused ? 3 : 0);
        {
            // The limit of 100 bytes is shorter than the ranking, so the write breaks off partway.
            // The block lifts it again before the checks.
            std::optional<test::FileSizeLimit> full;
            if (fault == Fault::DiskFull) {
                ASSERT_TRUE(full.emplace(100).set());
            }
            rankPlayers(*f.door);
        }
        EXPECT_EQ(f.dir.read(kScoreFile), "an older ranking");
        const std::string shown = f.takeOutput();
        if (fault == Fault::NotCreated) {
            // The file is made before anything is printed, so if that fails not even the heading
            // appears.
            EXPECT_EQ(shown, "");
        } else {
            EXPECT_EQ(shown, colourSequence(18) + "\r\nRanking players...\r\n" +
                                 colourSequence(12) + kRanking);
        }
        for (const auto& e : std::filesystem::directory_iterator(f.dir.path()))
            EXPECT_FALSE(e.path().string().ends_with(".tmp")) << e.path();
    }
}

}  // namespace
}  // namespace vex
