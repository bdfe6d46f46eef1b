// zarn started the way Linux BBS software starts a native door: the caller's line on a
// pseudo-terminal left in cooked mode, the drop file somewhere else, named by the argument.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "common/file_names.h"
#include "common/game_lock.h"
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
    while (!(one.waitingToWrite() && two.waitingToWrite()) &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(one.waitingToWrite() && two.waitingToWrite());
    EXPECT_EQ(GameLock(game.path()).result(), LockResult::Held);
    auto whilePlaying = snapshot(game);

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
    EXPECT_EQ(snapshot(game), whilePlaying);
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
