// The built game on two and three nodes of one shared game: what a waiting captain is shown,
// without a key, of what the others do; W and T between the processes; and a node killed while
// notices keep coming for it.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "common/date_word.h"
#include "common/file_names.h"
#include "door/data/notice_board.h"
#include "door/platform/platform_posix.h"
#include "door/world/events.h"
#include "tests/support/bbs_nodes.h"
#include "tests/support/door_fixture.h"
#include "tests/support/settled_universe.h"

namespace vex::test {
namespace {

using Clock = std::chrono::steady_clock;

const std::string kPrompt = "Command? (?=Help): ";
// Far more than a notice takes (a tenth of a second on an idle machine; make bench measures it),
// so that a loaded machine cannot make these tests fail.
constexpr int kNoticeWithinMs = 10000;

struct Captain {
    const char* first;
    const char* last;
    const char* alias;
    uint16_t sector;
};

// A settled universe of today with the captains in it, each on a node of his own once called.
struct Game {
    TempDir dir;
    BbsNodes bbs{dir.path()};
    Universe u;

    explicit Game(std::initializer_list<Captain> captains) {
        const ClockReading now = SystemClock().now();
        u = settledUniverse(dateWord(now.month, now.day));
        for (const Captain& c : captains) {
            PlayerRecord p = makePlayer(std::string(c.first) + " " + c.last, c.alias, c.sector);
            p.lastPlayed = 0;
            u.players.push_back(p);
        }
    }
    PlayerRecord& player(std::size_t i) { return u.players[7 + i]; }
    PlayerRecord record(std::size_t i) const { return loadPlayers(dir)[7 + i]; }

    // The caller on a node of his own, played to the command prompt.
    ChildProcess& playing(const std::string& first, const std::string& last,
                          const std::vector<std::string>& more = {}) {
        if (!dir.exists(kPlayerFile)) u.save(dir);
        ChildProcess& p = bbs.call(first, last, true, more);
        // Past the login: the alien warning's Enter on an alien day, the player's information,
        // and no to the lottery. A key more would come to the prompt after it was shown.
        const ClockReading now = SystemClock().now();
        p.send(std::string(isAlienDay(dateWord(now.month, now.day)) ? "\r" : "") + "\rX");
        await(p, 0, kPrompt, 20000);
        return p;
    }
    // Reads every node (none may wait on a full pipe) until p's output after `from` holds the
    // marker; whether it came in time.
    bool await(ChildProcess& p, std::size_t from, const std::string& marker,
               int timeoutMs = kNoticeWithinMs) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (p.output().find(marker, from) == std::string::npos) {
            if (Clock::now() > deadline || p.wait(0)) return false;
            bbs.pause(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Sends the keys and waits for the answer's marker; whether it came.
    bool command(ChildProcess& p, const std::string& keys, const std::string& marker) {
        const std::size_t from = p.output().size();
        p.send(keys);
        return await(p, from, marker);
    }
    void quit(ChildProcess& p) {
        p.send("QY");
        p.hangUp();
        p.readToEnd(20000);
        EXPECT_EQ(p.wait(5000), 0);
    }
};

TEST(NoticesE2e, AWaitingCaptainSeesAShipComeAndGoWithoutAKey) {
    Game g({{"Ann", "Smith", "Ann", 20}, {"Bob", "Jones", "Bob", 21}, {"Cy", "Young", "Cy", 40}});
    ChildProcess& ann = g.playing("Ann", "Smith");
    ChildProcess& bob = g.playing("Bob", "Jones");
    ChildProcess& cy = g.playing("Cy", "Young");
    const std::size_t annFrom = ann.output().size(), cyFrom = cy.output().size();

    struct Step {
        const char* move;
        const char* seen;
    };
    const Step steps[] = {{"M20\r", "Bob has come into the sector from sector 21."},
                          {"M21\r", "Bob has left the sector for sector 21."}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.seen);
        ASSERT_TRUE(g.command(bob, s.move, kPrompt));
        const auto done = Clock::now();
        const std::size_t from = ann.output().size();
        EXPECT_TRUE(g.await(ann, from, std::string(s.seen) + "\r\n" + colourSequence(7) + kPrompt))
            << visible(ann.output().substr(from));
        EXPECT_LT(Clock::now() - done, std::chrono::milliseconds(kNoticeWithinMs));
    }
    // Ann never typed; Cy, in another sector, was told nothing.
    EXPECT_EQ(ann.output().substr(annFrom).find("Sector:"), std::string::npos);
    g.bbs.pause(std::chrono::milliseconds(300));
    EXPECT_EQ(cy.output().substr(cyFrom), "");
    for (ChildProcess* p : {&ann, &bob, &cy}) g.quit(*p);
}

TEST(NoticesE2e, AnAttackTellsTheWaitingCaptainWhoAttackedAndWhatHeLost) {
    Game g({{"Ann", "Smith", "Ann", 20}, {"Bob", "Jones", "Bob", 20}});
    g.player(0).fighters = 40;
    g.player(0).holds = 50;
    g.player(0).mines = 0;
    g.player(1).fighters = 60;
    ChildProcess& ann = g.playing("Ann", "Smith");
    ChildProcess& bob = g.playing("Bob", "Jones");
    const std::size_t from = ann.output().size();
    ASSERT_TRUE(g.command(bob, "A", "<-- Attack this player? "));
    ASSERT_TRUE(g.command(bob, "Y", "Use how many? "));
    ASSERT_TRUE(g.command(bob, "45\r", kPrompt));
    ASSERT_TRUE(g.await(ann, from, kPrompt)) << visible(ann.output().substr(from));
    const PlayerRecord after = g.record(0);
    EXPECT_NE(
        ann.output().find("Bob attacked you! You lost " + std::to_string(40 - after.fighters) +
                              " fighters and " + std::to_string(50 - after.holds) + " holds.",
                          from),
        std::string::npos)
        << visible(ann.output().substr(from));
    EXPECT_EQ(after.holds, 35);
    g.quit(bob);
    g.quit(ann);
}

TEST(NoticesE2e, ACaptainWhoseShipIsDestroyedWhileHeWaitsIsEndedAtOnce) {
    Game g({{"Ann", "Smith", "Ann", 20}, {"Bob", "Jones", "Bob", 20}});
    g.player(0).fighters = 0;
    g.player(0).holds = 2;
    g.player(0).mines = 0;
    ChildProcess& ann = g.playing("Ann", "Smith");
    ChildProcess& bob = g.playing("Bob", "Jones");
    const std::size_t from = ann.output().size();
    ASSERT_TRUE(g.command(bob, "AY1\r", kPrompt));
    EXPECT_TRUE(g.await(ann, from, "YOU'VE JUST BEEN KILLED!"));
    EXPECT_TRUE(g.await(ann, from, "Ranking players..."));
    EXPECT_EQ(ann.wait(kNoticeWithinMs), 0);  // without a key
    EXPECT_NE(ann.output().find("Bob destroyed your ship!", from), std::string::npos);
    g.quit(bob);
}

TEST(NoticesE2e, WListsTheCaptainsPlayingAndTTakesALineToOneOfThem) {
    Game g({{"Ann", "Smith", "Ann", 20},
            {"Bob", "Jones", "Bob", 30},
            {"Cy", "Young", "Cy", 40},
            {"Dee", "Long", "Dee", 50}});
    ChildProcess& ann = g.playing("Ann", "Smith");
    ChildProcess& bob = g.playing("Bob", "Jones");
    ChildProcess& cy = g.playing("Cy", "Young", {"--no-talk"});
    const std::string heading = "Captains playing now:" + colourSequence(15);
    EXPECT_TRUE(g.command(ann, "W", heading + "\r\n  Ann\r\n  Bob\r\n  Cy\r\n"));
    g.quit(cy);
    EXPECT_TRUE(g.command(ann, "W", heading + "\r\n  Ann\r\n  Bob\r\n"));

    const std::size_t from = bob.output().size();
    ASSERT_TRUE(g.command(ann, "T", "(Enter for all)? "));
    ASSERT_TRUE(g.command(ann, "bob\r", "What do you say? "));
    ASSERT_TRUE(g.command(ann, "hi\x01 th\x1b[1mere\r", kPrompt));
    EXPECT_TRUE(g.await(bob, from, colourSequence(14) + "Ann to you: hi th[1mere\r\n"))
        << visible(bob.output().substr(from));
    g.quit(bob);
    g.quit(ann);
}

TEST(NoticesE2e, ANodeWithoutTalkRefusesIt) {
    Game g({{"Ann", "Smith", "Ann", 20}, {"Bob", "Jones", "Bob", 20}});
    ChildProcess& ann = g.playing("Ann", "Smith", {"--no-talk"});
    ChildProcess& bob = g.playing("Bob", "Jones");
    EXPECT_TRUE(g.command(ann, "T", "Talking is switched off in this game."));
    g.quit(bob);
    g.quit(ann);
}

// A node killed at the prompt while notices are waiting for it: the others play on, the board
// stays as large as it is, and nothing else is left behind.
TEST(NoticesE2e, ANodeKilledWhileNoticesWaitForItLeavesNothingThatGrows) {
    Game g({{"Ann", "Smith", "Ann", 20}, {"Bob", "Jones", "Bob", 21}, {"Cy", "Young", "Cy", 40}});
    ChildProcess& ann = g.playing("Ann", "Smith");
    ChildProcess& bob = g.playing("Bob", "Jones");
    ann.signal(SIGSTOP);  // it reads no more
    ASSERT_TRUE(g.command(bob, "M20\r", kPrompt));
    ann.signal(SIGKILL);
    ann.wait(5000);
    auto names = [&g] {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(g.dir.path()))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<std::string> before = names();
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(g.command(bob, i % 2 ? "M20\r" : "M21\r", kPrompt));
    EXPECT_EQ(std::filesystem::file_size(g.dir.file(kNoticeFile)), notices::kFileSize);
    EXPECT_EQ(names(), before);
    // A captain who comes in now is shown none of what was meant for others before him.
    ChildProcess& cy = g.playing("Cy", "Young");
    const std::size_t from = cy.output().size();
    g.bbs.pause(std::chrono::milliseconds(300));
    EXPECT_EQ(cy.output().substr(from), "");
    g.quit(cy);
    g.quit(bob);
}

}  // namespace
}  // namespace vex::test
