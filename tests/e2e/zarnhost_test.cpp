// zarnhost end to end: the real host, the real door, and a real telnet client or a scripted
// socket client, including clients that misbehave.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <random>
#include <thread>

#include "common/date_word.h"
#include "door/session/startup.h"
#include "door/session/terminal.h"
#include "tests/support/door_fixture.h"
#include "tests/support/host_run.h"
#include "tests/support/pty_process.h"

namespace vex::test {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

const std::string kTelnet = "/usr/bin/telnet";

// Today's date word, as the door takes it at start-up.
uint16_t today() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return dateWord(static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday));
}

// The game's record of the caller named realName; nullopt when ZARN.DAT has none.
std::optional<std::pair<uint16_t, PlayerRecord>> recordOf(const TempDir& game,
                                                          const std::string& realName) {
    std::vector<PlayerRecord> players = loadPlayers(game);
    for (std::size_t n = 0; n < players.size(); ++n)
        if (players[n].realName.text() == realName)
            return std::pair{static_cast<uint16_t>(n), players[n]};
    return std::nullopt;
}

// A new player's record as the game makes it: the caller's name, the alias, and the ship of
// the new-player template (record 0), last played on the day the session began (the day given,
// taken before it, or today when it ran past midnight).
void expectNewPlayer(const PlayerRecord& p, const std::string& realName, const std::string& alias,
                     uint16_t day) {
    const PlayerRecord t = Universe::basic().players[0];
    EXPECT_EQ(p.realName.text(), realName);
    EXPECT_EQ(p.alias.text(), alias);
    const uint16_t got[] = {p.sector,  p.fighters, p.mines,    p.holds,    p.turns,
                            p.credits, p.ore,      p.organics, p.equipment};
    const uint16_t want[] = {t.sector,  t.fighters, t.mines,    t.holds,    t.turns,
                             t.credits, t.ore,      t.organics, t.equipment};
    EXPECT_TRUE(std::equal(std::begin(got), std::end(got), std::begin(want)));
    EXPECT_TRUE(p.lastPlayed == day || p.lastPlayed == today()) << p.lastPlayed;
}

TEST(Zarnhost, ATelnetClientPlaysAndTheConnectionCloses) {
    HostRun run;
    ASSERT_NE(run.port, 0) << run.host->log();
    const uint16_t day = today();
    PtyProcess telnet(kTelnet, {"127.0.0.1", std::to_string(run.port)}, run.game.path());
    ASSERT_TRUE(telnet.waitFor(kFirstPrompt)) << telnet.output();
    std::size_t typed = telnet.output().size();
    telnet.type("Ann\r");
    ASSERT_TRUE(telnet.waitFor("What is your last name? ", typed)) << telnet.output();
    // The host echoes and the client no longer does: the name shows once.
    std::string echoed = telnet.output().substr(typed);
    EXPECT_EQ(echoed.find("Ann"), echoed.rfind("Ann")) << echoed;
    telnet.type("Smith\r");
    // A new name: the password is asked twice, and neither the host nor the client echoes it.
    ASSERT_TRUE(telnet.waitFor("New password: ", typed)) << telnet.output();
    telnet.type(kPassword + "\r");
    ASSERT_TRUE(telnet.waitFor("Type it again: ", typed)) << telnet.output();
    telnet.type(kPassword + "\r");
    ASSERT_TRUE(telnet.waitFor("Do you want colour (Y/N)? ", typed)) << telnet.output();
    EXPECT_EQ(telnet.output().find(kPassword), std::string::npos) << telnet.output();
    telnet.type("y");
    ASSERT_TRUE(telnet.waitFor(colourSequence(14), typed)) << telnet.output();
    ASSERT_TRUE(telnet.waitFor("VEXMOOR", typed)) << telnet.output();
    // Plays as a new player would, answering what the game asks, and quits; the client ends by
    // itself once the host has closed the connection.
    ASSERT_TRUE(playAsNewPlayerAndQuit(telnet, telnet.output().find("VEXMOOR", typed)));
    EXPECT_TRUE(run.logged("caller Ann Smith, colour"));
    EXPECT_TRUE(run.logged("closed: the game ended, game exit code 0")) << run.host->log();
    EXPECT_TRUE(run.noDoorLeft());
    // The caller is now a player of the game: the first after the three patrols that the
    // start-up added.
    auto ann = recordOf(run.game, "Ann Smith");
    ASSERT_TRUE(ann) << "no record of Ann Smith in ZARN.DAT";
    EXPECT_EQ(ann->first, 7);
    expectNewPlayer(ann->second, "Ann Smith", "Zed", day);
}

TEST(Zarnhost, TheCallersEraseKeyErasesInTheGame) {
    HostRun run;
    ASSERT_NE(run.port, 0) << run.host->log();
    const uint16_t day = today();
    Client c(run.port);
    ASSERT_TRUE(logIn(c));
    ASSERT_TRUE(c.readUntil("What alias do you want to use in the game? "))
        << visible(c.received());
    // Most terminals send DEL for their erase key; the game erases on backspace, on the screen too.
    c.send("Zedx\x7f\r");
    ASSERT_TRUE(c.readUntil(" <-- Use this? ")) << visible(c.received());
    EXPECT_NE(c.received().find("game? Zedx\b \b\r\n\r\nZed <-- Use this? "), std::string::npos)
        << visible(c.received());
    c.send("Y");
    ASSERT_TRUE(c.readUntil("Press [ENTER] to continue: ")) << visible(c.received());
    c.close();
    EXPECT_TRUE(run.logged("game exit code")) << run.host->log();
    EXPECT_TRUE(run.noDoorLeft());
    auto ann = recordOf(run.game, "Ann Smith");
    ASSERT_TRUE(ann) << "no record of Ann Smith in ZARN.DAT";
    expectNewPlayer(ann->second, "Ann Smith", "Zed", day);
}

TEST(Zarnhost, CallersWhoComeWhileAnotherPlaysWaitInLine) {
    HostRun run;
    ASSERT_NE(run.port, 0) << run.host->log();
    Client first(run.port);
    ASSERT_TRUE(logIn(first));
    ASSERT_TRUE(first.readUntil(bannerText())) << visible(first.received());
    // No colour asked for: the banner comes without colour sequences.
    EXPECT_NE(first.received().find("(Y/N)? N\r\n" + bannerText()), std::string::npos);

    // Logging in does not need the game: two more callers do it while the first plays.
    auto waiting = [](const std::string& place) {
        return "\r\nAnother caller is playing right now. " + place +
               " The game starts when it is\r\nyour turn; press Q to leave the line.\r\n";
    };
    Client second(run.port), third(run.port);
    ASSERT_TRUE(logIn(second, "Bob", "Jones"));
    ASSERT_TRUE(second.readUntil("press Q to leave the line.\r\n"));
    EXPECT_EQ(afterLogin(second), waiting("You are next."));
    ASSERT_TRUE(logIn(third, "Cy", "Young"));
    ASSERT_TRUE(third.readUntil("press Q to leave the line.\r\n"));
    EXPECT_EQ(afterLogin(third), waiting("You are number 2 in line."));

    // The third leaves the line; the second moves up when the first ends the game.
    third.send("q");
    EXPECT_TRUE(third.readToEnd());
    EXPECT_TRUE(run.logged("closed: left the waiting line"));
    first.close();
    std::size_t seen = second.received().size();
    EXPECT_TRUE(second.readUntil(bannerText(), 20s, seen)) << visible(second.received());
    EXPECT_TRUE(run.logged("caller Bob Jones, no colour"));
    second.close();
    EXPECT_TRUE(run.noDoorLeft());
}

TEST(Zarnhost, ClientsThatLeaveAtOnceOrSendGarbage) {
    HostRun run;
    ASSERT_NE(run.port, 0) << run.host->log();
    std::mt19937 rng(8);
    std::string noise(1 << 21, '\0');
    for (char& c : noise) c = static_cast<char>(rng());
    const std::string IAC = "\xff";
    struct Case {
        const char* what;
        bool logInFirst;
        std::string bytes;
    };
    const Case cases[] = {
        {"leaves at once", false, ""},
        {"random bytes", false, noise},
        {"endless subnegotiation", false, IAC + "\xfa\x18" + std::string(1 << 21, 'x')},
        {"endless option requests", false,
         [&] {
             std::string s;
             for (int i = 0; i < 100000; ++i) s += IAC + "\xfd" + static_cast<char>(i % 256);
             return s;
         }()},
        {"a flood once playing", true, noise},
    };
    // The log is read as it comes, so each session is known to be over only once its own
    // "closed: " line has been seen: seen is the place just after the last one.
    std::size_t seen = 0;
    auto waitClosed = [&] {
        ASSERT_TRUE(run.logged("closed: ", seen)) << run.host->log().substr(seen);
        seen = run.host->log().find("closed: ", seen) + 1;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            Client bad(run.port);
            ASSERT_TRUE(bad.connected());
            if (c.logInFirst) {
                ASSERT_TRUE(logIn(bad));
            }
            bad.send(c.bytes, 3s);
        }
        waitClosed();
        EXPECT_TRUE(run.noDoorLeft());
        // The host is still there for the next caller, and serves it in full.
        Client next(run.port);
        ASSERT_TRUE(logIn(next));
        EXPECT_TRUE(next.readUntil(bannerText())) << visible(next.received());
        next.close();
        waitClosed();
        EXPECT_TRUE(run.noDoorLeft());
    }
    EXPECT_TRUE(running(run.host->pid()));
}

TEST(Zarnhost, ASlowReaderNeitherBlocksTheHostNorKeepsTheDoor) {
    HostRun run(kChattyDoor);
    ASSERT_NE(run.port, 0) << run.host->log();
    Client slow(run.port);
    ASSERT_TRUE(logIn(slow));
    ASSERT_TRUE(run.logged("game started, process "));
    std::this_thread::sleep_for(300ms);  // the door fills every buffer on the way
    // The host still answers others at once.
    auto before = SteadyClock::now();
    Client other(run.port);
    EXPECT_TRUE(other.readUntil(kFirstPrompt, 5s));
    EXPECT_LT(SteadyClock::now() - before, 2s);
    // The slow caller types far more than the door takes (it reads nothing), then hangs up
    // without reading: the hang-up is seen at once all the same, and the door is hung up too.
    slow.send(std::string(256 * 1024, 'k'), 2s);
    slow.close();
    EXPECT_TRUE(run.logged("game exit code " + std::to_string(128 + SIGHUP))) << run.host->log();
    EXPECT_TRUE(run.noDoorLeft());
}

TEST(Zarnhost, ADoorThatIgnoresTheHangUpIsKilled) {
    TempDir bin;
    bin.write("stubborn", "#!/bin/sh\ntrap '' HUP TERM\necho ready\nwhile :; do sleep 1; done\n");
    chmod(bin.file("stubborn").c_str(), 0755);
    HostRun run(bin.file("stubborn"));
    ASSERT_NE(run.port, 0) << run.host->log();
    {
        Client c(run.port);
        ASSERT_TRUE(logIn(c));
        ASSERT_TRUE(c.readUntil("ready"));
    }
    EXPECT_TRUE(run.logged("game exit code " + std::to_string(128 + SIGKILL), 0, 15s))
        << run.host->log();
    EXPECT_TRUE(run.noDoorLeft());
}

TEST(Zarnhost, StoppingTheHostEndsTheDoor) {
    for (int sig : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(sig);
        HostRun run(kChattyDoor);
        ASSERT_NE(run.port, 0) << run.host->log();
        Client c(run.port);
        ASSERT_TRUE(logIn(c));
        ASSERT_TRUE(run.logged("game started, process "));
        pid_t door = run.lastDoor();
        ASSERT_GT(door, 0);
        run.host->signal(sig);
        EXPECT_EQ(run.host->wait(), sig == SIGTERM ? 0 : 128 + SIGKILL) << run.host->log();
        auto end = SteadyClock::now() + 10s;
        while (running(door) && SteadyClock::now() < end) std::this_thread::sleep_for(10ms);
        EXPECT_FALSE(running(door));
    }
}

}  // namespace
}  // namespace vex::test
