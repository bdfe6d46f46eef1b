// Captains of the shared game who feel each other's presence, two nodes in this process on one
// game directory with the game's real locks: what the caller sees while he waits when another
// captain moves, attacks, destroys his ship or talks to him; W and T; and the same keys outside
// the shared game.
#include "door/commands/captains.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "common/file_names.h"
#include "door/commands/door_program.h"
#include "door/commands/login.h"
#include "door/session/startup.h"
#include "tests/support/door_fixture.h"
#include "tests/support/session_checks.h"
#include "tests/support/settled_universe.h"
#include "tests/support/shared_node.h"

namespace vex {
namespace {

using test::c;
using test::contains;
using test::makePlayer;
using test::occurrences;

constexpr uint16_t kToday = 0x0305;  // Thursday 5 March 2026, 09:07 on both nodes' clocks
constexpr uint16_t kAce = 7;         // Jane Doe: the caller who waits
constexpr uint16_t kBob = 8;         // Bob Roe: the captain who plays meanwhile
// Past the login of a returning player: the information sheet's Enter and no lottery.
const std::string kLogin = "\rX";
const std::string kPrompt = c(7) + "\r\nCommand? (?=Help): " + c(15);
// The prompt as a notice shows it again, below itself.
const std::string kPromptAgain = "\r\n" + c(7) + "Command? (?=Help): " + c(15);

using Node = test::SharedNode;

// Ace and Bob, both in sector 20 of a settled universe, played yesterday. Ace logs in and
// waits; at each of his waits with no key to read, one thing happens in turn: Bob plays a whole
// session, or Ace types; once nothing is left to happen, Ace hangs up.
struct Captains {
    test::TempDir game;
    test::Universe u = test::settledUniverse(kToday);
    Node ace{game};
    Node bob{game};
    std::deque<std::function<void()>> meanwhile;
    int bobsCode = -1;

    Captains() {
        for (auto [name, alias] : {std::pair{"Jane Doe", "Ace"}, {"Bob Roe", "Bob"}}) {
            PlayerRecord p = makePlayer(name, alias, 20);
            p.lastPlayed = 0x0304;
            u.players.push_back(p);
        }
    }
    Captains& bobPlays(const std::string& keys) {
        meanwhile.push_back([this, keys] { bobsCode = bob.play("Bob", "Roe", kLogin + keys); });
        return *this;
    }
    Captains& aceTypes(const std::string& keys) {
        meanwhile.push_back([this, keys] { ace.platform.line.type(keys); });
        return *this;
    }
    int play(const std::string& keys = "") {
        u.save(game);
        game.write(kLogFile, "");
        test::ScriptedLine& line = ace.platform.line;
        line.hangUpWhenDrained = false;
        ace.platform.onWait = [this, &line] {
            ace.platform.ticker.advance(1);
            if (!line.input.empty()) return;
            if (meanwhile.empty()) {
                line.carrierOn = false;
                return;
            }
            auto next = std::move(meanwhile.front());
            meanwhile.pop_front();
            next();
        };
        return ace.play("Jane", "Doe", kLogin + keys);
    }
    // What Ace saw from his first prompt on.
    std::string seen() const {
        const std::string& out = ace.output();
        const std::size_t at = out.find(kPrompt);
        return at == std::string::npos ? "" : out.substr(at);
    }
};

TEST(Captains, AWaitingCaptainSeesAShipComeAndGoOnALineOfItsOwnAndThePromptAgain) {
    Captains s;
    s.u.players[kBob].sector = 21;
    s.bobPlays("M20\rM21\rQY").aceTypes("QY");
    EXPECT_EQ(s.play(), exitcode::kNormal);
    EXPECT_EQ(s.bobsCode, exitcode::kNormal);
    EXPECT_TRUE(contains(
        s.seen(), kPrompt + "\r\n" + c(11) + "Bob has come into the sector from sector 21.\r\n" +
                      c(11) + "Bob has left the sector for sector 21." + kPromptAgain + "Q\r\n"));
}

TEST(Captains, OnlyNoticesForTheCaptainOrHisSectorReachHim) {
    // Bob moves 21 -> 22 -> 21 far from Ace, and talks to Ace; a cloaked ship comes unseen.
    struct Case {
        const char* what;
        std::string bobsKeys;
        bool bobCloaked;
        std::string seen;  // "" : nothing is shown
    };
    const Case cases[] = {
        {"elsewhere", "M22\rM21\rQY", false, ""},
        {"cloaked", "M20\rQY", true, ""},
        {"a word", "TAce\rhello\rQY", false, c(14) + "Bob to you: hello"},
        {"a word to all", "T\rhello all\rQY", false, c(14) + "Bob to all: hello all"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.what);
        Captains s;
        s.u.players[kBob].sector = 21;
        if (tc.bobCloaked) s.game.write("PLYR008.C", "");
        s.bobPlays(tc.bobsKeys).aceTypes("QY");
        EXPECT_EQ(s.play(), exitcode::kNormal);
        const std::string shown = tc.seen.empty()
                                      ? kPrompt + "Q\r\n"
                                      : kPrompt + "\r\n" + tc.seen + kPromptAgain + "Q\r\n";
        EXPECT_TRUE(contains(s.seen(), shown)) << test::visible(s.bob.output());
    }
}

TEST(Captains, AnAttackTellsTheWaitingCaptainWhoAndWhatHeLostAsHisRecordHasIt) {
    Captains s;
    s.u.players[kAce].fighters = 40;
    s.u.players[kAce].mines = 0;
    s.u.players[kBob].fighters = 60;
    // Bob is offered Ace (the first ship in the sector) and commits 45: 40 of them take Ace's
    // fighters, and 5 take 3 holds each.
    s.u.players[kAce].holds = 50;
    s.bobPlays("AY45\rQY").aceTypes("QY");
    EXPECT_EQ(s.play(), exitcode::kNormal);
    const PlayerRecord ace = test::loadPlayers(s.game)[kAce];
    EXPECT_EQ(ace.fighters, 0);
    EXPECT_EQ(ace.holds, 35);
    EXPECT_TRUE(contains(s.seen(), kPrompt + "\r\n" + c(12) +
                                       "Bob attacked you! You lost 40 fighters and 15 holds." +
                                       kPromptAgain));
}

TEST(Captains, AShipDestroyedWhileItsCaptainWaitsEndsHisSessionAtOnce) {
    Captains s;
    s.u.players[kAce].fighters = 0;
    s.u.players[kAce].mines = 0;
    s.u.players[kAce].holds = 2;
    s.bobPlays("AY1\rQY");  // nothing more: a session still waiting would hang up (code 4)
    EXPECT_EQ(s.play(), exitcode::kNormal);
    EXPECT_EQ(test::loadPlayers(s.game)[kAce].sector, 0);
    EXPECT_TRUE(contains(s.seen(), kPrompt + "\r\n" + c(12) + "Bob destroyed your ship!" + c(12) +
                                       "\r\nYOU'VE JUST BEEN KILLED!" + c(20) + "\r\n" +
                                       kCantPlayAgain));
}

TEST(Captains, APlanetTakenAndTheGameWonAreToldAsTheyHappen) {
    Captains s;
    // Bob holds nine of the ten planets and lands on Ace's Mercury, which has no defences.
    for (uint16_t p = 2; p <= 10; ++p) s.u.planets[p].owner = kBob;
    s.u.planets[1].owner = kAce;
    s.u.players[kBob].sector = s.u.planets[1].sector;
    // Both logins end in the Enter that follows the announcement of a dominant captain.
    s.bobPlays("\rLYLQY").aceTypes("QY");
    EXPECT_EQ(s.play("\r"), exitcode::kNormal);
    EXPECT_TRUE(contains(s.bob.output(), "Bob has won the game!"));
    EXPECT_TRUE(contains(s.seen(), kPrompt + "\r\n" + c(12) +
                                       "Bob has taken your planet Mercury!\r\n" + c(20) +
                                       "Bob has won the game!" + kPromptAgain));
}

TEST(Captains, ANoticeNeverCutsIntoTheCaptainsOwnCommand) {
    Captains s;
    s.u.players[kBob].sector = 21;
    // Bob comes in while Ace's scan is on its way: the key is read, Bob plays, then the scan.
    s.ace.platform.line.onReceive = [&s](uint8_t key) {
        if (key == 'S') s.bob.play("Bob", "Roe", kLogin + "M20\rQY");
    };
    s.aceTypes("S").aceTypes("QY");
    EXPECT_EQ(s.play(), exitcode::kNormal);
    const std::string seen = s.seen();
    const std::string scan = seen.substr(0, seen.find(kPrompt, kPrompt.size()));
    EXPECT_TRUE(contains(scan, "S\r\n"));
    EXPECT_TRUE(contains(scan, "Warps"));
    EXPECT_FALSE(contains(scan, "Bob has come"));
    EXPECT_TRUE(contains(seen, "Warps"));
    EXPECT_TRUE(contains(seen.substr(scan.size()), kPrompt + "\r\n" + c(11) +
                                                       "Bob has come into the sector from "
                                                       "sector 21." +
                                                       kPromptAgain));
}

TEST(Captains, AQuestionIsShownAgainWithWhatTheCaptainHasTypedOfHisAnswer) {
    Captains s;
    s.u.players[kBob].sector = 21;
    // "2", "5" and a backspace typed at the move's question when Bob comes in; then "1".
    s.aceTypes("M").aceTypes("25\b").bobPlays("M20\rQY").aceTypes("1\rQY");
    EXPECT_EQ(s.play(), exitcode::kNormal);
    EXPECT_TRUE(contains(s.seen(), "Move to what sector? 25\b \b\r\n" + c(11) +
                                       "Bob has come into the sector from sector 21.\r\n" + c(3) +
                                       "Move to what sector? 21\r\n"));
}

TEST(Captains, WListsExactlyTheCaptainsPlayingNow) {
    Captains s;
    s.u.players.push_back(makePlayer("Cid Ray", "Cid", 30));  // 9: not playing
    s.aceTypes("W").bobPlays("WQY").aceTypes("WQY");
    EXPECT_EQ(s.play(), exitcode::kNormal);
    const std::string list = c(10) + "\r\nCaptains playing now:" + c(15);
    EXPECT_TRUE(contains(s.bob.output(), "W\r\n" + list + "\r\n  Ace\r\n  Bob\r\n" + kPrompt));
    EXPECT_EQ(occurrences(s.seen(), "W\r\n" + list + "\r\n  Ace\r\n" + kPrompt), 2u);
}

TEST(Captains, TalkIsPlainPacedAndCanBeSwitchedOff) {
    struct Case {
        const char* what;
        bool talk;             // Bob's door
        std::string bobsKeys;  // after the login
        std::string bobSees;
        std::string aceSees;  // "" : nothing
    };
    const std::string refused = c(12) + "\r\n";
    const Case cases[] = {
        // readLine takes no control byte, and the notice leaves out what else is not printable.
        {"control bytes", true, "TAce\r\x01sh\x1b[2Jout\x07\rQY", "",
         c(14) + "Bob to you: sh[2Jout"},
        {"an unknown name", true, "TZed\rQY", refused + "Nobody of that name is playing now.", ""},
        {"the fifth line in a minute", true, "T\ra\rT\rb\rT\rc\rT\rd\rTQY",
         refused + "You have said enough for a minute. Wait a little.", c(14) + "Bob to all: d"},
        {"no talk", false, "TQY", refused + "Talking is switched off in this game.", ""},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.what);
        Captains s;
        s.bob.options.talk = tc.talk;
        s.bobPlays(tc.bobsKeys).aceTypes("QY");
        EXPECT_EQ(s.play(), exitcode::kNormal);
        EXPECT_TRUE(contains(s.bob.output(), tc.bobSees));
        if (tc.aceSees.empty()) {
            EXPECT_TRUE(contains(s.seen(), kPrompt + "Q\r\n"));
        } else {
            EXPECT_TRUE(contains(s.seen(), tc.aceSees + kPromptAgain + "Q\r\n"));
        }
    }
}

TEST(Captains, ANodeWithoutTalkShowsNoLinesButAllOtherNotices) {
    Captains s;
    s.ace.options.talk = false;
    s.u.players[kBob].sector = 21;
    s.bobPlays("TAce\rhello\rM20\rQY").aceTypes("?QY");
    EXPECT_EQ(s.play(), exitcode::kNormal);
    EXPECT_FALSE(contains(s.seen(), "hello"));
    EXPECT_TRUE(contains(s.seen(), "Bob has come into the sector"));
    EXPECT_TRUE(contains(s.seen(), "\r\nS - Scan adjacent sectors\r\nW - Who is playing now\r\n"));
}

// Another node's doings, and the keys of the shared game, outside it: no notice is looked for or
// made, and W and T are unknown keys, as they always were.
TEST(Captains, OutsideTheSharedGameNothingChanges) {
    test::DoorFixture f;
    test::Universe u = test::settledUniverse(kToday);
    PlayerRecord ace = makePlayer("Jane Doe", "Ace", 20);
    ace.lastPlayed = 0x0304;
    u.players.push_back(ace);
    u.save(f.dir);
    f.type(kLogin + "W?TM21\rQY");
    EXPECT_EQ(f.runSession(test::dropFileText("Jane", "Doe")), exitcode::kNormal);
    const std::string& out = f.platform.line.output;
    EXPECT_EQ(occurrences(out, c(19) + "\r\n*** BAD COMMAND ***"), 2u);
    EXPECT_TRUE(contains(out, "\r\nS - Scan adjacent sectors\r\n* - Change your name"));
    EXPECT_FALSE(f.dir.exists(kNoticeFile));
}

}  // namespace
}  // namespace vex
