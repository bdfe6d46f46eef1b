// Who may come into a game while a session plays it: the built zarn alone or shared, zarninit,
// the same caller on a second node, and a second game after the lock file was deleted.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "common/date_word.h"
#include "common/file_names.h"
#include "door/commands/login.h"
#include "door/platform/platform_posix.h"
#include "door/session/startup.h"
#include "tests/support/bbs_nodes.h"
#include "tests/support/door_fixture.h"
#include "tests/support/settled_universe.h"

namespace vex::test {
namespace {

const std::string kPrompt = "Command? (?=Help): ";
const std::string kBusy = colourSequence(14) + bannerText() + colourSequence(12) + kGameBusyText;

// A settled universe of today with Ann Smith and Bob Jones in sector 20.
struct Game {
    TempDir dir;
    BbsNodes bbs{dir.path()};

    Game() {
        const ClockReading now = SystemClock().now();
        Universe u = settledUniverse(dateWord(now.month, now.day));
        for (const char* name : {"Ann Smith", "Bob Jones"})
            u.players.push_back(makePlayer(name, name, 20));
        u.save(dir);
    }
    // The caller on a node of his own, played to the command prompt.
    ChildProcess& playing(const std::string& first, const std::string& last, bool shared) {
        ChildProcess& p = bbs.call(first, last, shared);
        p.send("\r\rX");  // past the login, with or without the alien warning
        p.readUntil(kPrompt, 20000);
        EXPECT_NE(p.output().find(kPrompt), std::string::npos) << visible(p.output());
        return p;
    }
    // The game directory's files but the journal, which the node that has the files keeps (and
    // may still be emptying as its caller's prompt arrives).
    std::vector<std::pair<std::string, std::string>> files() const {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
            const std::string name = e.path().filename().string();
            if (name != kJournalFile) out.emplace_back(name, dir.read(name));
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // Sends the keys and reads until the answer holds the marker; whether it came.
    bool command(ChildProcess& p, const std::string& keys, const std::string& marker) {
        const std::size_t from = p.output().size();
        p.send(keys);
        for (int i = 0; i < 200 && p.output().find(marker, from) == std::string::npos; ++i)
            p.readSome(100);
        return p.output().find(marker, from) != std::string::npos;
    }
    void quit(ChildProcess& p) {
        p.send("QY");
        p.readToEnd(20000);
        EXPECT_EQ(p.wait(5000), exitcode::kNormal);
    }
};

TEST(SharedGame, ASessionAloneAndSharedSessionsNeverMeet) {
    enum class Second { Alone, Shared, Generator };
    struct Case {
        bool firstShared;
        Second second;
        int code;
        std::string output;  // what the second shows on its standard output
    };
    const Case cases[] = {
        {true, Second::Alone, exitcode::kGameBusy, kBusy},
        {false, Second::Shared, exitcode::kGameBusy, kBusy},
        {true, Second::Generator, 1, ""},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(std::string(tc.firstShared ? "shared" : "alone") + " first, then " +
                     (tc.second == Second::Alone    ? "alone"
                      : tc.second == Second::Shared ? "shared"
                                                    : "zarninit"));
        Game g;
        ChildProcess& first = g.playing("Ann", "Smith", tc.firstShared);
        const auto before = g.files();
        std::optional<int> code;
        std::string seen;
        if (tc.second == Second::Generator) {
            ChildProcess init({.program = VEX_BIN_DIR "/zarninit", .directory = g.dir.path()});
            seen = init.readToEnd(20000);
            code = init.wait(5000);
        } else {
            ChildProcess& second = g.bbs.call("Bob", "Jones", tc.second == Second::Shared);
            seen = second.readToEnd(20000);
            code = second.wait(5000);
        }
        EXPECT_EQ(code, tc.code);
        EXPECT_EQ(visible(seen), visible(tc.output));
        EXPECT_EQ(g.files(), before);
        g.quit(first);
    }
}

TEST(SharedGame, ACallerWhoseShipIsInPlayOnAnotherNodeIsSentAway) {
    Game g;
    ChildProcess& first = g.playing("Ann", "Smith", true);
    const auto before = g.files();
    ChildProcess& second = g.bbs.call("Ann", "Smith", true);
    second.send("\r\rX");
    second.readToEnd(20000);
    EXPECT_EQ(second.wait(5000), exitcode::kGameBusy);
    EXPECT_TRUE(second.output().ends_with(colourSequence(4) + "\r\n" + colourSequence(12) +
                                          kShipInPlayText))
        << visible(second.output());
    EXPECT_EQ(g.files(), before);
    // The first session plays on.
    EXPECT_TRUE(g.command(first, "\r", "Sector:  20"));
    g.quit(first);
}

// The built game on two nodes: while one caller sits at a question, another comes in, plays and
// leaves without waiting for him.
TEST(SharedGame, ACallerAtAQuestionHoldsUpNoOtherNode) {
    struct Case {
        const char* keys;      // to the question
        const char* question;  // its last words
        const char* answer;
        const char* seen;  // after the answer
    };
    const Case cases[] = {
        {"M", "Move to what sector? ", "21\r", "Sector:  21"},
        {"I", "Press [ENTER] to continue: ", "\r", "Sector:  20"},
        {"C", "Computer command? (?=Help): ", "Q", "Sector:  20"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.question);
        Game g;
        ChildProcess& ann = g.playing("Ann", "Smith", true);
        ASSERT_TRUE(g.command(ann, tc.keys, tc.question));
        ChildProcess& bob = g.playing("Bob", "Jones", true);
        EXPECT_TRUE(g.command(bob, "S", "Warps"));
        g.quit(bob);
        EXPECT_EQ(bob.output().find("Another captain is busy"), std::string::npos);
        EXPECT_TRUE(g.command(ann, tc.answer, tc.seen));
        g.quit(ann);
    }
}

TEST(SharedGame, ADeletedLockFileLetsNoSecondGameIn) {
    Game g;
    ChildProcess& first = g.playing("Ann", "Smith", false);
    ASSERT_EQ(std::remove(g.dir.file(kLockFile).c_str()), 0);
    ChildProcess& second = g.bbs.call("Bob", "Jones", false);
    EXPECT_EQ(visible(second.readToEnd(20000)), visible(kBusy));
    EXPECT_EQ(second.wait(5000), exitcode::kGameBusy);
    g.quit(first);
}

}  // namespace
}  // namespace vex::test
