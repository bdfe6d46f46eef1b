// Whole sessions of the shared game in-process, with the game's locks scripted: when the files
// are this session's, the wait for another node's command, one ship on one node, and what the
// other nodes change between two commands.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/file_names.h"
#include "door/commands/login.h"
#include "door/session/startup.h"
#include "door/world/factions.h"
#include "tests/support/door_fixture.h"
#include "tests/support/session_checks.h"
#include "tests/support/settled_universe.h"

namespace vex {
namespace {

using test::c;
using test::contains;
using test::makePlayer;
using test::occurrences;

constexpr uint16_t kToday = 0x0305;  // the fixture's clock: Thursday 5 March, 09:07
constexpr uint16_t kAce = 7;
// Past the login of a returning player on that day: the information sheet's Enter and no
// lottery.
const std::string kLogin = "\rX";

// Player 7, "Ace" (Jane Doe), in sector 20 of a settled universe, played with scripted locks.
struct Shared {
    test::DoorFixture f;
    test::Universe u = test::settledUniverse(kToday);
    test::ScriptedLocks locks;

    explicit Shared(bool shared = true) {
        PlayerRecord ace = makePlayer("Jane Doe", "Ace", 20);
        ace.lastPlayed = 0x0304;
        u.players.push_back(ace);
        f.options.shared = shared;
        f.platform.locks = &locks;
        f.platform.line.hangUpWhenDrained = false;
    }
    // Calls `change` when the caller types `key` (another node's doing, between two commands).
    void onKey(uint8_t key, std::function<void()> change) {
        f.platform.line.onReceive = [key, change](uint8_t k) {
            if (k == key) change();
        };
    }
    int run(const std::string& keys, int minutes = 60) {
        u.save(f.dir);
        locks.watchKeys(f.platform.line);
        f.type(keys);
        return f.runSession(test::dropFileText("Jane", "Doe", 1, 1, minutes));
    }
    const std::string& output() const { return f.platform.line.output; }
    // The files as they are now, to be changed and saved as another node would.
    test::Universe files() const {
        return {test::loadPlayers(f.dir), test::loadSectors(f.dir), test::loadPlanets(f.dir),
                test::loadPorts(f.dir)};
    }
};

TEST(SharedSession, TheFilesAreFreeOnlyWhileTheCallerIsAsked) {
    struct Case {
        bool shared;
        std::vector<std::string> events;
    };
    // The login's sheet and lottery, D with its answer, the help list, and the quit with its Y:
    // every question lets the files go, whether at the prompt, in a command or in the login, and
    // so does the end.
    const Case cases[] = {
        {true,
         {"join", "take", "ship 7",  "release", "\r",   "take",   "release", "X", "take", "release",
          "D",    "take", "release", "0",       "\r",   "take",   "release", "?", "take", "release",
          "Q",    "take", "release", "Y",       "take", "release"}},
        {false, {"hold", "\r", "X", "D", "0", "\r", "?", "Q", "Y"}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.shared ? "shared" : "one caller at a time");
        Shared s(tc.shared);
        EXPECT_EQ(s.run(kLogin + "D0\r?QY"), exitcode::kNormal);
        EXPECT_EQ(s.locks.events, tc.events);
    }
}

// A caller who stops reading as his session ends is waited for with the files let go.
TEST(SharedSession, TheLastOfTheScreenIsWaitedForWithTheFilesFree) {
    Shared s;
    s.onKey('Y', [&] { s.f.platform.line.takes = 0; });
    int heldWaits = 0;
    s.f.platform.onWait = [&] {
        if (s.locks.filesTaken) ++heldWaits;
        s.f.platform.ticker.advanceSeconds(1);
    };
    EXPECT_EQ(s.run(kLogin + "QY"), exitcode::kNormal);
    EXPECT_GT(s.f.platform.outputWaits, 100);  // up to the idle limit
    EXPECT_EQ(heldWaits, 0);
}

TEST(SharedSession, AWaitOfMoreThanASecondIsAnnounced) {
    struct Case {
        bool atStartUp;  // else at the command S
        int waits;       // of 100 ms each
        bool announced;
    };
    // The last wait lasts longer than the idle limit, which it does not count.
    const Case cases[] = {
        {true, 5, false}, {true, 15, true}, {false, 5, false}, {false, 1400, true}};
    for (const Case& tc : cases) {
        SCOPED_TRACE(std::to_string(tc.waits) + (tc.atStartUp ? " at start-up" : " at S"));
        Shared s;
        s.locks.onBusyWait = [&s] { s.f.platform.ticker.advance(2); };  // 18 ticks a second
        if (tc.atStartUp) {
            s.locks.busyWaits = tc.waits;
        } else {
            s.onKey('S', [&] { s.locks.busyWaits = tc.waits; });
        }
        EXPECT_EQ(s.run(kLogin + "SQY"), exitcode::kNormal);
        const std::string notice = tc.atStartUp ? kEnterWaitText : kCommandWaitText;
        EXPECT_EQ(occurrences(s.output(), notice), tc.announced ? 1u : 0u);
        if (tc.announced) {
            const std::string before =
                tc.atStartUp ? c(14) + bannerText() : "Command? (?=Help): " + c(15) + "S\r\n";
            EXPECT_TRUE(contains(s.output(), before + notice));
        }
        EXPECT_TRUE(contains(s.output(), "Warps"));  // the scan came after all
    }
}

TEST(SharedSession, ACallerLostWhileWaitingEndsWithTheCodeOfTheStage) {
    struct Case {
        bool atStartUp;
        bool hangUp;  // else the minutes run out
        int code;
    };
    const Case cases[] = {{true, true, exitcode::kLogin},
                          {true, false, exitcode::kLogin},
                          {false, true, exitcode::kSession},
                          {false, false, exitcode::kSession}};
    for (const Case& tc : cases) {
        SCOPED_TRACE(std::string(tc.atStartUp ? "start-up, " : "S, ") +
                     (tc.hangUp ? "hang-up" : "time"));
        Shared s;
        s.locks.onBusyWait = [&s, &tc] {
            if (tc.hangUp) s.f.platform.line.carrierOn = false;
            s.f.platform.ticker.advanceSeconds(60);
        };
        if (tc.atStartUp) {
            s.locks.busyWaits = 1000;
        } else {
            s.onKey('S', [&] { s.locks.busyWaits = 1000; });
        }
        EXPECT_EQ(s.run(kLogin + "SQY", 3), tc.code);
        // Waiting at start-up, the session never touched the game.
        EXPECT_EQ(s.f.dir.exists(kLogFile), !tc.atStartUp);
        EXPECT_EQ(std::count(s.locks.events.begin(), s.locks.events.end(), "Q"), 0);
    }
}

TEST(SharedSession, AShipInPlayOnAnotherNodeIsNotPlayedAgain) {
    Shared s;
    s.locks.shipsElsewhere = {kAce};
    s.u.save(s.f.dir);
    s.f.dir.write(kLogFile, "");
    const std::string players = s.f.dir.read(kPlayerFile);
    EXPECT_EQ(s.run(kLogin), exitcode::kGameBusy);
    EXPECT_TRUE(s.output().ends_with(c(2) + "Searching for your records..." + c(4) + "\r\n" +
                                     c(12) + kShipInPlayText));
    EXPECT_EQ(s.f.dir.read(kPlayerFile), players);
    EXPECT_EQ(s.f.dir.read(kLogFile), "");
}

TEST(SharedSession, ANewPlayerInAFullGameSkipsAShipJustDestroyedOnAnotherNode) {
    for (bool stillInPlay : {false, true}) {
        SCOPED_TRACE(stillInPlay ? "120 still in play" : "120 free");
        Shared s;
        s.u.players.resize(7);
        for (int n = 7; n <= 200; ++n)
            s.u.players.push_back(makePlayer("P " + std::to_string(n), "x", 5));
        s.u.players[57].sector = 0;
        s.u.players[120].sector = 0;
        if (stillInPlay) s.locks.shipsElsewhere = {120};
        EXPECT_EQ(s.run("Zed\rY\rNQY"), exitcode::kNormal);
        const uint16_t taken = stillInPlay ? 57 : 120;
        EXPECT_EQ(test::loadPlayers(s.f.dir)[taken].realName.text(), "Jane Doe");
        EXPECT_NE(std::find(s.locks.events.begin(), s.locks.events.end(),
                            "ship " + std::to_string(taken)),
                  s.locks.events.end());
    }
}

// What another node changes while the caller thinks is there for the command that follows.
TEST(SharedSession, TheCommandWorksOnWhatOtherNodesWroteMeanwhile) {
    struct Case {
        const char* what;
        uint8_t key;
        std::string keys;
        std::function<void(test::Universe&)> elsewhere;
        std::string sharedSees;     // in the output after the command key's echo
        std::string oneCallerSees;  // the same without the shared game
    };
    const std::string killed = c(12) + "\r\nYOU'VE JUST BEEN KILLED!";
    const std::string dominant = "You can't attack anyone now since you control most of the";
    const Case cases[] = {
        {"the ship destroyed", 'S', "S", [](test::Universe& u) { u.players[kAce].sector = 0; },
         "S\r\n" + killed, "S\r\n\r\n" + c(1) + "["},
        {"six planets conquered", 'A', "AQY",
         [](test::Universe& u) {
             for (int p = 1; p <= 6; ++p) u.planets[p].owner = kAce;
         },
         dominant, c(18) + "\r\nNone found"},
    };
    for (const Case& tc : cases) {
        for (bool shared : {true, false}) {
            SCOPED_TRACE(std::string(tc.what) + (shared ? ", shared" : ", one caller"));
            Shared s(shared);
            s.onKey(tc.key, [&] {
                test::Universe now = s.files();
                tc.elsewhere(now);
                now.save(s.f.dir);
            });
            EXPECT_EQ(s.run(kLogin + tc.keys), exitcode::kNormal);
            const std::string& out = s.output();
            const std::string after = out.substr(out.rfind("Command? (?=Help): "));
            EXPECT_TRUE(contains(out, shared ? tc.sharedSees : tc.oneCallerSees));
            EXPECT_FALSE(contains(after, shared ? tc.oneCallerSees : tc.sharedSees));
        }
    }
}

TEST(SharedSession, ADroneBoughtOnAnotherNodeMovesInThisNodesWorldTurn) {
    for (bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "shared" : "one caller");
        Shared s(shared);
        s.onKey('N', [&] {
            test::Universe now = s.files();
            PlayerRecord drone = makePlayer("", kDroneAlias, 50);
            drone.fighters = 5000;
            drone.ore = kAce;
            now.players.push_back(drone);
            now.save(s.f.dir);
        });
        EXPECT_EQ(s.run(kLogin + "NQY"), exitcode::kNormal);
        const std::vector<PlayerRecord> players = test::loadPlayers(s.f.dir);
        ASSERT_EQ(players.size(), 9u);
        EXPECT_EQ(players[8].sector != 50, shared);
    }
}

TEST(SharedSession, ALogEntryFollowsThoseOfOtherNodes) {
    Shared s;
    s.u.players[kAce].credits = 20000;
    const std::string other = "\r\n03-05 09:06 Bob logged in for play";
    s.onKey('$', [&] { s.f.dir.write(kLogFile, s.f.dir.read(kLogFile) + other); });
    EXPECT_EQ(s.run(kLogin + "$YQY"), exitcode::kNormal);
    EXPECT_TRUE(s.f.dir.read(kLogFile).ends_with(other + "\r\n03-05 09:07 Purchased sector  20"));
}

TEST(SharedSession, TheArgumentsNameTheDropFileAndTheSharedGame) {
    struct Case {
        std::vector<std::string_view> arguments;
        std::string dropFile;
        bool shared;
        bool help = false;
    };
    const Case cases[] = {{{}, "", false},
                          {{"/bbs/node3"}, "/bbs/node3", false},
                          {{"--shared"}, "", true},
                          {{"--shared", "node3"}, "node3", true},
                          {{"node3", "--shared"}, "node3", true},
                          {{"node3", "extra"}, "node3", false},
                          {{"--help"}, "", false, true},
                          {{"node3", "-h"}, "node3", false, true}};
    for (const Case& tc : cases) {
        const DoorOptions o = doorOptions(tc.arguments);
        EXPECT_EQ(o.dropFile, tc.dropFile);
        EXPECT_EQ(o.shared, tc.shared);
        EXPECT_EQ(o.help, tc.help);
    }
}

}  // namespace
}  // namespace vex
