// The C command: the computer's prompt and keys, its searches and lists, and where they end.
#include <gtest/gtest.h>

#include "common/file_names.h"
#include "door/commands/commands.h"
#include "tests/support/ansi_literals.h"
#include "tests/support/door_fixture.h"

namespace vex {
namespace {

using test::DoorFixture;
using test::esc;
using test::makePlayer;
using test::Universe;

// Drives the C command with typed keys and compares the text it sends back, colour codes included.
// A test shapes the universe u, calls start() to save it and open the door on it, and then run()
// queues keys, calls computerCommand and returns what was printed. Edits to u count only once they
// are saved, so a change after start() needs another save. The strings below are fixed pieces from
// which the expected outputs are built.
const std::string kPrompt = esc(7) + "\r\nComputer command? (?=Help): " + esc(15);
const std::string kSeparator =
    "\r\n" + esc(1) + "[" + esc(12) + std::string(40, '-') + esc(1) + "]\r\n";
const std::string kPause = esc(15) + "\r\nPress [ENTER] to continue: \r\n" + esc(7);

class Computer : public ::testing::Test {
  protected:
    void SetUp() override {
        u = Universe::basic();
        u.players.push_back(makePlayer("Test Caller", "Ace", 2));
    }
    // Fill u before calling this: the universe is saved first, and the door then opens on those
    // files as player 4, the record SetUp() appended.
    void start() {
        u.save(f.dir);
        f.open();
        f.playAs(4);
        f.platform.line.hangUpWhenDrained = false;
    }
    // Runs the computer with the keys typed; the last key should leave it.
    std::string run(std::string_view keys, After expected = After::LoopTop) {
        // The keys are queued before the command starts, so they must also answer its pauses.
        // Taking the output empties it, and a second run() in the same test sees just its own
        // text.
        f.type(keys);
        EXPECT_EQ(computerCommand(*f.door), expected);
        return f.takeOutput();
    }

    Universe u;
    DoorFixture f;
};

TEST_F(Computer, HelpBadKeysAndLowerCaseQuit) {
    start();
    // Enter counts as a bad command and is echoed as "\r" before the line break, hence "\r\r\n".
    // The lower-case z and q are echoed as capitals, and q still leaves.
    EXPECT_EQ(run("?\rzq"), kPrompt + "?\r\n" + esc(10) +
                                "\r\nD - Find your defense forces\r\nF - List all Federation "
                                "sectors\r\nP - List all planets & owners\r\nR - Rank all "
                                "players\r\nS - List all starports\r\nQ - De-activate "
                                "computer\r\n! - Clear the 'been here' markers\r\n" +
                                kPrompt + "\r\r\n" + esc(19) + "\r\n*** BAD COMMAND ***" + kPrompt +
                                "Z\r\n" + esc(19) + "\r\n*** BAD COMMAND ***" + kPrompt + "Q\r\n");
}

TEST_F(Computer, ClearsTheBeenHereMarkers) {
    start();
    f.door->caller.beenHere.set(2);
    f.door->caller.beenHere.set(200);
    EXPECT_EQ(run("!Q"),
              kPrompt + "!\r\n" + esc(18) + "\r\n* * * * * DONE * * * * *\r\n" + kPrompt + "Q\r\n");
    EXPECT_TRUE(f.door->caller.beenHere.none());
}

TEST_F(Computer, DefenseSearchListsEachSectorOfTheOwnForcesOnce) {
    // Sector 5 holds both fighters and mines of player 4 but must be listed once.
    u.sectors[5].fighters = 3;
    u.sectors[5].fightersOwner = 4;
    u.sectors[5].mines = 2;
    u.sectors[5].minesOwner = 4;
    // The fighters here belong to player 9, so the one mine of player 4 is what puts sector 7 on
    // the list.
    u.sectors[7].fighters = 50;
    u.sectors[7].fightersOwner = 9;
    u.sectors[7].mines = 1;
    u.sectors[7].minesOwner = 4;
    u.sectors[8].fightersOwner = 4;  // an owner left over with no fighters
    u.sectors[150].fighters = 1;
    u.sectors[150].fightersOwner = 4;
    u.players.push_back(makePlayer("Other", "Bea", 3));
    start();
    EXPECT_EQ(run("DQ"), kPrompt +
                             "D\r\n\r\nSearching...\r\nSector:   5 \r\nSector:   7 "
                             "\r\nSector: 150 " +
                             kPrompt + "Q\r\n");
    // Player 5 is Bea, who owns nothing in these sectors, so the same universe gives "None found".
    f.playAs(5);
    EXPECT_EQ(run("DQ"), kPrompt + "D\r\n\r\nSearching...\r\nNone found" + kPrompt + "Q\r\n");
}

TEST_F(Computer, FederationSectorsAndWhatAShortSectorFileDoes) {
    u.sectors[1].owner = 1;
    u.sectors[100].owner = 1;
    // Owner 2 is not the Federation, so sector 101 must be missing from the list between 100 and
    // 200.
    u.sectors[101].owner = 2;
    u.sectors[200].owner = 1;
    start();
    EXPECT_EQ(run("FQ"), kPrompt +
                             "F\r\n\r\nSearching...\r\nSector:   1 \r\nSector: 100 "
                             "\r\nSector: 200 " +
                             kPrompt + "Q\r\n");

    // Records 0 to 100 remain, which makes sector 100 the last one that can be read. No Q is typed
    // below: the D search runs into the end of the file and ends the command itself, without
    // another prompt.
    u.sectors.resize(101);
    u.save(f.dir);
    // The Federation list stops at the end of the file; the defense search leaves the computer.
    EXPECT_EQ(run("FD"), kPrompt + "F\r\n\r\nSearching...\r\nSector:   1 \r\nSector: 100 " +
                             kPrompt + "D\r\n\r\nSearching...");
}

TEST_F(Computer, PlanetListShowsOwnersAndSectorsWithItsPauses) {
    // Records 0 to 3 remain and the list starts at 1, giving three planets. The pause comes after
    // the second and takes the Enter. Mercury has no owner and gets no sector line.
    u.planets.resize(4);
    start();
    EXPECT_EQ(run("P\rQ"), kPrompt + "P\r\n" + esc(2) + "\r\nPlanet: " + esc(14) + "Mercury" +
                               "\r\nOwned and operated by nobody" + kSeparator + esc(2) +
                               "\r\nPlanet: " + esc(14) + "Venus" +
                               "\r\nOwned and operated by The Venusian Star Kingdom" + esc(12) +
                               "\r\nSector:  25 " + kSeparator + kPause + esc(2) + "\r\nPlanet: " +
                               esc(14) + "Earth" + "\r\nOwned and operated by The Federation" +
                               esc(12) + "\r\nSector:   1 " + kSeparator + kPrompt + "Q\r\n");
}

TEST_F(Computer, PlanetListCallsTheOutpostsAsteroidsAndPausesEveryFourth) {
    u.planets[11].owner = 1;
    start();
    // One Enter for each of the three pauses, then Q at the prompt.
    std::string out = run("P\r\r\rQ");
    EXPECT_NE(out.find(esc(2) + "\r\nAsteroid: " + esc(14) + "Federation Outpost" +
                       "\r\nOwned and operated by The Federation" + esc(12) + "\r\nSector: 115 "),
              std::string::npos);
    EXPECT_NE(out.find("Cassia\r\nOwned and operated by nobody" + kSeparator + kPause + esc(2) +
                       "\r\nAsteroid: "),
              std::string::npos);  // pauses after planets 2, 6 and 10
    std::size_t pauses = 0;
    for (std::size_t at = out.find(kPause); at != std::string::npos; at = out.find(kPause, at + 1))
        ++pauses;
    EXPECT_EQ(pauses, 3u);
    // The 3 is the length of "Q\r\n", so the output must end with one prompt and its answer.
    EXPECT_EQ(out.substr(out.size() - kPrompt.size() - 3), kPrompt + "Q\r\n");
}

TEST_F(Computer, PortListWalksThePortsUntilTheFileEnds) {
    u.ports.resize(3);
    u.ports[2].owner = 4;
    u.ports[2].credits = 900;
    start();
    // The port reports are taken from showPort itself, so this test checks the order and framing
    // the computer adds, not the report's layout. Each one must be taken before the next call, or
    // the texts would run together.
    ASSERT_TRUE(showPort(*f.door, 1));
    const std::string hq = f.takeOutput();
    ASSERT_TRUE(showPort(*f.door, 2));
    const std::string own = f.takeOutput();
    ASSERT_NE(own.find("Credits:    900"), std::string::npos);
    reloadState(*f.door);

    const std::string more = "\r\n\r\nPress [ENTER] to continue, X to exit: ";
    // The first Enter moves on from port 1. Z is refused at port 2 and the question is repeated,
    // the next Enter reaches the end of the file, and the last one answers the closing pause.
    EXPECT_EQ(run("S\rZ\r\rQ"), kPrompt + "S\r\n" + kSeparator + hq + "\r\nSector:   1 " + more +
                                    "\r\r\n" + kSeparator + own + "\r\nSector:  56 " + more +
                                    "Z\r\n" + more + "\r\r\n" + kSeparator + kPause + kPrompt +
                                    "Q\r\n");
    // X goes straight back to the prompt, without the closing separator and pause.
    EXPECT_EQ(run("SXQ"), kPrompt + "S\r\n" + kSeparator + hq + "\r\nSector:   1 " + more +
                              "X\r\n" + kPrompt + "Q\r\n");
}

TEST_F(Computer, RankingRunsFromTheComputer) {
    start();
    std::string out = run("RQ");
    // Just the start and end of the output are compared; the ranking between them is left
    // unchecked here.
    const std::string head = kPrompt + "R\r\n" + esc(18) + "\r\nRanking players...\r\n" + esc(12);
    EXPECT_EQ(out.substr(0, head.size()), head);
    EXPECT_EQ(out.substr(out.size() - kPrompt.size() - 3), kPrompt + "Q\r\n");
    EXPECT_TRUE(f.dir.exists(kScoreFile));
}

}  // namespace
}  // namespace vex
