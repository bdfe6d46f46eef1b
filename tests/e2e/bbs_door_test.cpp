// zarn started the way Linux BBS software starts a native door: the caller's line on a
// pseudo-terminal left in cooked mode, the drop file somewhere else, named by the argument; and
// the drop files that Synchronet, Mystic and ENiGMA½ write, each played to the first sector view.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "common/file_names.h"
#include "common/game_lock.h"
#include "common/text.h"
#include "door/session/startup.h"
#include "door/session/terminal.h"
#include "tests/support/door_fixture.h"
#include "tests/support/pty_process.h"

namespace vex::test {
namespace {

const std::string kZarn = std::string(VEX_BIN_DIR) + "/zarn";
const std::string kZarnInit = std::string(VEX_BIN_DIR) + "/zarninit";

// As some BBS software writes it: LF line ends and the names upper-cased.
std::string lfDropFile(int graphics = 1) {
    std::string text = dropFileText("ANN", "SMITH", 1, graphics, 45);
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

std::vector<std::string> names(const TempDir& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Every file of a directory with its bytes.
std::vector<std::pair<std::string, std::string>> snapshot(const TempDir& dir) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& name : names(dir)) out.emplace_back(name, dir.read(name));
    return out;
}

TEST(BbsDoor, FindsTheDropFileTheArgumentNames) {
    struct Case {
        const char* file;
        bool argumentIsDirectory;
    };
    const Case cases[] = {{"dorinfo3.def", true}, {"DORINFO1.DEF", true}, {"node.def", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir game, node;
        Universe::basic().save(game);
        node.write(c.file, lfDropFile());
        std::string argument = c.argumentIsDirectory ? node.path() : node.file(c.file);
        PtyProcess door(kZarn, {argument}, game.path());
        const std::string banner = colourSequence(14) + bannerText();
        ASSERT_TRUE(door.waitFor(banner)) << door.output();
        // The door's first bytes arrive as sent: the terminal adds no CR before LF.
        EXPECT_EQ(door.output().substr(0, banner.size()), banner);
        door.hangUp();
        int code = door.wait();
        EXPECT_NE(code, -1);
        EXPECT_NE(code, exitcode::kStartup);
        EXPECT_NE(code, exitcode::kGameBusy);
        // The data files live in the game directory; the drop file's directory is left alone.
        EXPECT_TRUE(game.exists(kLogFile));
        EXPECT_EQ(names(node), std::vector<std::string>{c.file});
    }
}

// A drop file as a BBS writes it, and how the BBS starts the door with it.
struct BbsDropFile {
    const char* bbs;
    const char* name;
    std::string bytes;
    bool argumentIsDirectory;  // else the drop file's own path
    bool throughDoorScript;    // door.sh in the game directory, started in another directory
    std::string player;        // the name the game knows the caller by
    bool ansi;
};

std::string lfOnly(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

const BbsDropFile kBbsDropFiles[] = {
    // Synchronet on node 10: the node number in hexadecimal, the names upper-cased, LF line
    // ends; the command line gives the node directory (%n) or the drop file itself (%f).
    {"Synchronet DORINFO", "DORINFOA.DEF",
     lfOnly("VERTRAUEN\r\nDIGITAL\r\nMAN\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\nANN\r\nSMITH\r\n"
            "YORBA LINDA, CA\r\n1\r\n50\r\n45\r\n"),
     true, false, "ANN SMITH", true},
    {"Synchronet DOOR32.SYS", "DOOR32.SYS",
     lfOnly("2\r\n7\r\n38400\r\nSynchronet 3.20a\r\n1\r\nAnn Smith\r\nAnnie\r\n50\r\n45\r\n0\r\n"
            "10\r\n"),
     false, false, "Ann Smith", false},
    // Mystic: the node's temporary directory (%P), given to door.sh in the game directory.
    {"Mystic DORINFO", "DORINFO1.DEF",
     "Mystic BBS\r\nSys\r\nOp\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\nAnn\r\nSmith\r\n"
     "Anytown\r\n1\r\n20\r\n45\r\n",
     true, true, "Ann Smith", true},
    {"Mystic DOOR32.SYS", "door32.sys",
     "2\r\n5\r\n38400\r\nMystic 1.12 A49\r\n1\r\nAnn Smith\r\nAnnie\r\n20\r\n45\r\n1\r\n1\r\n",
     false, true, "Ann Smith", true},
    // ENiGMA½ on node 11: CR LF, the caller's first word on both name lines, always 546
    // minutes; the directory ({dropFileDir}) or the drop file ({dropFilePath}).
    {"ENiGMA½ DORINFO", "DORINFOa.DEF",
     "Xibalba\r\nSYSOP\r\nSYSOP\r\nCOM1\r\n57600 BAUD,N,8,1\r\n0\r\nBOB\r\nBOB\r\n"
     "SOMEWHERE\r\n1\r\n30\r\n546\r\n",
     true, false, "BOB BOB", true},
    {"ENiGMA½ DOOR32.SYS", "DOOR32.SYS",
     "2\r\n-1\r\n38400\r\nENiGMA\xc2\xbd v0.0.14-beta\r\n1\r\nBob Smith\r\nbob\r\n30\r\n546\r\n"
     "1\r\n11\r\n",
     false, false, "Bob Smith", true},
};

TEST(BbsDoor, EachBbsDropFilePlaysToTheFirstSectorView) {
    // door.sh finds zarn on the PATH, as it does once the game is installed.
    std::string path = std::string(VEX_BIN_DIR) + ":" + getenv("PATH");
    setenv("PATH", path.c_str(), 1);
    const uint16_t start = Universe::basic().players[0].sector;
    for (const BbsDropFile& f : kBbsDropFiles) {
        SCOPED_TRACE(f.bbs);
        TempDir game, node, bbs;
        Universe::basic().save(game);
        std::filesystem::copy_file(VEX_SOURCE_DIR "/dist/game/door.sh", game.file("door.sh"));
        node.write(f.name, f.bytes);
        auto nodeBefore = snapshot(node);
        std::string argument = f.argumentIsDirectory ? node.path() + "/" : node.file(f.name);
        PtyProcess door(f.throughDoorScript ? game.file("door.sh") : kZarn, {argument},
                        f.throughDoorScript ? bbs.path() : game.path());
        // The caller's terminal sends DEL for its erase key.
        ASSERT_TRUE(
            door.answerUntilEnd({{"What alias do you want to use in the game? ", "Zedx\x7f\r"},
                                 {" <-- Use this? ", "Y"},
                                 {"Press [ENTER] to continue: ", "\r"},
                                 {"Play the lottery for 10 credits? ", "N"},
                                 {"Command? (?=Help): ", "Q"},
                                 {"Are you sure? ", "Y"}}))
            << door.output();
        EXPECT_EQ(door.wait(), 0) << door.output();
        const std::string& out = door.output();
        const std::string colour15 = f.ansi ? colourSequence(15) : "";
        EXPECT_NE(out.find("game? Zedx\b \b\r\n\r\nZed" + colour15 + " <-- Use this? "),
                  std::string::npos)
            << out;
        const std::string view =
            (f.ansi ? colourSequence(3) : "") + "\r\nSector: " + putNumber3(start);
        std::size_t at = out.find(view);
        EXPECT_NE(at, std::string::npos) << out;
        EXPECT_NE(out.find("Command? (?=Help): ", at), std::string::npos) << out;
        EXPECT_EQ(out.find('\x1b') != std::string::npos, f.ansi);
        std::vector<PlayerRecord> players = loadPlayers(game);
        auto player = std::find_if(players.begin(), players.end(),
                                   [&](const PlayerRecord& p) { return p.alias.text() == "Zed"; });
        ASSERT_NE(player, players.end());
        EXPECT_EQ(player->realName.text(), f.player);
        EXPECT_EQ(snapshot(node), nodeBefore);
    }
}

// A FIFO in place of the drop file would hold a plain open() until some writer came.
TEST(BbsDoor, NoDropFileIsAStartUpFailure) {
    TempDir game, node, two, fifo;
    Universe::basic().save(game);
    two.write("DORINFO2.DEF", lfDropFile());
    two.write("DORINFO3.DEF", lfDropFile());
    ASSERT_EQ(mkfifo(fifo.file("DORINFO1.DEF").c_str(), 0600), 0);
    const std::string arguments[] = {node.path(), node.file("DORINFO1.DEF"), two.path(),
                                     fifo.file("DORINFO1.DEF"), fifo.path()};
    for (const std::string& argument : arguments) {
        SCOPED_TRACE(argument);
        auto before = snapshot(game);
        PtyProcess door(kZarn, {argument}, game.path());
        EXPECT_EQ(door.wait(), exitcode::kStartup);
        door.settle(std::chrono::milliseconds(50));
        EXPECT_EQ(door.output(), "");
        EXPECT_EQ(snapshot(game), before);
    }
}

TEST(BbsDoor, ADoorFindingTheGameHeldEndsWithCode5AndTouchesNothing) {
    TempDir game, node;
    Universe::basic().save(game);
    node.write("DORINFO1.DEF", lfDropFile());
    GameLock held(game.path());  // another process's session
    ASSERT_EQ(held.result(), LockResult::Taken);
    auto before = snapshot(game);
    PtyProcess door(kZarn, {node.path()}, game.path());
    EXPECT_EQ(door.wait(), exitcode::kGameBusy);
    door.settle(std::chrono::milliseconds(50));
    EXPECT_EQ(
        door.output(),
        colourSequence(14) + bannerText() + colourSequence(12) +
            "Another caller is in the game right now. Please try again in a few minutes.\r\n");
    EXPECT_EQ(snapshot(game), before);
}

bool wholeRecords(const TempDir& game) {
    return game.read(kPlayerFile).size() % PlayerRecord::kSize == 0 &&
           game.read(kSectorFile).size() % SectorRecord::kSize == 0 &&
           game.read(kPlanetFile).size() % PlanetRecord::kSize == 0 &&
           game.read(kPortFile).size() % PortRecord::kSize == 0;
}

TEST(BbsDoor, TwoDoorsStartedAtOnceOnlyOnePlays) {
    TempDir game, node1, node2;
    Universe::basic().save(game);
    node1.write("DORINFO1.DEF", lfDropFile());
    node2.write("DORINFO2.DEF", dropFileText("Bob", "Jones", 2, 1, 45));
    // Both terminals hold back output, so each door stops at its first write, after it has
    // either taken the game or found it taken.
    PtyProcess one(kZarn, {node1.path()}, game.path(), true);
    PtyProcess two(kZarn, {node2.path()}, game.path(), true);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Judged once per round: a door that waits wakes briefly at every tick to look at its line.
    bool waiting = false;
    while (!(waiting = one.waitingToWrite() && two.waitingToWrite()) &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(waiting);
    EXPECT_EQ(GameLock(game.path()).result(), LockResult::Held);
    // The journal is the playing door's, which empties it as it ends.
    auto gameFiles = [&] {
        auto files = snapshot(game);
        std::erase_if(files, [](const auto& f) { return f.first == kJournalFile; });
        return files;
    };
    auto whilePlaying = gameFiles();

    one.resumeOutput();
    two.resumeOutput();
    const std::string busy = colourSequence(14) + bannerText() + colourSequence(12) + kGameBusyText;
    PtyProcess* refused = nullptr;
    while (!refused && std::chrono::steady_clock::now() < end) {
        for (PtyProcess* door : {&one, &two}) {
            door->settle(std::chrono::milliseconds(20));
            if (door->output() == busy && door->wait(std::chrono::milliseconds(0)) == 5)
                refused = door;
        }
    }
    ASSERT_NE(refused, nullptr) << one.output() << "\n----\n" << two.output();
    PtyProcess& player = refused == &one ? two : one;
    EXPECT_EQ(player.output().rfind(colourSequence(14) + bannerText(), 0), 0u);
    EXPECT_EQ(player.output().find(kGameBusyText), std::string::npos);
    player.hangUp();
    int code = player.wait();
    EXPECT_NE(code, -1);
    EXPECT_NE(code, exitcode::kStartup);
    EXPECT_NE(code, exitcode::kGameBusy);
    // The refused door changed nothing, and the records are whole.
    EXPECT_EQ(gameFiles(), whilePlaying);
    EXPECT_TRUE(wholeRecords(game));
}

TEST(BbsDoor, ZarninitLeavesAHeldGameAlone) {
    TempDir game;
    Universe::basic().save(game);
    GameLock held(game.path());
    ASSERT_EQ(held.result(), LockResult::Taken);
    auto before = snapshot(game);
    LoggedProcess init(kZarnInit, {}, game.path());
    EXPECT_TRUE(init.waitFor("A caller is playing this game right now")) << init.log();
    EXPECT_NE(init.wait(), 0);
    EXPECT_EQ(snapshot(game), before);
}

}  // namespace
}  // namespace vex::test
