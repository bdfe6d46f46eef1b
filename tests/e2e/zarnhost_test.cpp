// zarnhost end to end: the real host, the real door, and a real telnet client or a scripted
// socket client, including clients that misbehave.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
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
#include "tests/support/pty_process.h"

namespace vex::test {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

const std::string kHost = std::string(VEX_BIN_DIR) + "/zarnhost";
const std::string kZarn = std::string(VEX_BIN_DIR) + "/zarn";
const std::string kTelnet = "/usr/bin/telnet";
const std::string kBusyText =
    "\r\nVexmoor: another caller is playing right now. Please try again in a few minutes.\r\n";
const std::string kFirstPrompt = "What is your first name? ";

// A socket client that sends and reads raw bytes.
class Client {
  public:
    explicit Client(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    }
    ~Client() { close(); }
    bool connected() const { return connected_; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // Sends all of it, or as much as goes within the time limit; the number of bytes sent.
    std::size_t send(std::string_view bytes, std::chrono::milliseconds limit = 5s) {
        std::size_t done = 0;
        auto end = SteadyClock::now() + limit;
        while (done < bytes.size() && SteadyClock::now() < end) {
            ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                break;
            } else {
                pollfd p{fd_, POLLOUT, 0};
                poll(&p, 1, 20);
            }
        }
        return done;
    }
    // Reads until the received bytes hold text; false after the limit or at the end.
    bool readUntil(std::string_view text, std::chrono::milliseconds limit = 20s) {
        auto end = SteadyClock::now() + limit;
        while (received_.find(text) == std::string::npos) {
            if (ended_ || SteadyClock::now() >= end) return false;
            readSome(20);
        }
        return true;
    }
    // Reads until the host closes the connection; false after the limit.
    bool readToEnd(std::chrono::milliseconds limit = 20s) {
        auto end = SteadyClock::now() + limit;
        while (!ended_ && SteadyClock::now() < end) readSome(20);
        return ended_;
    }
    const std::string& received() const { return received_; }

  private:
    void readSome(int ms) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return;
        char buf[65536];
        ssize_t n = recv(fd_, buf, sizeof buf, 0);
        if (n > 0) {
            received_.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            ended_ = true;
        }
    }
    int fd_ = -1;
    bool connected_ = false;
    bool ended_ = false;
    std::string received_;
};

// The number that follows the first mark at or after position from; 0 when there is none.
int numberAfter(const std::string& text, const std::string& mark, std::size_t from) {
    std::size_t at = text.find(mark, from);
    if (from == std::string::npos || at == std::string::npos) return 0;
    return std::atoi(text.c_str() + at + mark.size());
}

// A zarnhost on a free loopback port, serving a small universe.
class HostRun {
  public:
    explicit HostRun(const std::string& door = kZarn, std::vector<std::string> extra = {}) {
        Universe::basic().save(game);
        std::vector<std::string> args = {"--port", "0", "--game", game.path(), "--door", door};
        args.insert(args.end(), extra.begin(), extra.end());
        host = std::make_unique<LoggedProcess>(kHost, args, game.path());
        const std::string mark = "listening on 127.0.0.1:";
        if (host->waitFor(mark)) port = numberAfter(host->log(), mark, 0);
    }
    // Waits for the log to hold text after position from.
    bool logged(const std::string& text, std::size_t from = 0, std::chrono::milliseconds l = 20s) {
        return host->waitFor(text, from, l);
    }
    // Waits until the host has no child process left.
    bool noDoorLeft(std::chrono::milliseconds limit = 10s) {
        auto end = SteadyClock::now() + limit;
        while (!childrenOf(host->pid()).empty()) {
            if (SteadyClock::now() >= end) return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }
    // The pid of the door the host started last, from its log.
    pid_t lastDoor() {
        const std::string mark = "game started, process ";
        return numberAfter(host->log(), mark, host->log().rfind(mark));
    }

    TempDir game;
    std::unique_ptr<LoggedProcess> host;
    int port = 0;
};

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

// Logs a scripted client in: first and last name, and no colour.
void logIn(Client& c, const std::string& first = "Ann", const std::string& last = "Smith") {
    ASSERT_TRUE(c.readUntil(kFirstPrompt)) << visible(c.received());
    c.send(first + "\r\n" + last + "\r\nn");
    ASSERT_TRUE(c.readUntil("(Y/N)? N\r\n")) << visible(c.received());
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
    ASSERT_TRUE(telnet.waitFor("Do you want colour (Y/N)? ", typed)) << telnet.output();
    telnet.type("y");
    ASSERT_TRUE(telnet.waitFor(colourSequence(14), typed)) << telnet.output();
    ASSERT_TRUE(telnet.waitFor("VEXMOOR", typed)) << telnet.output();
    // Plays as a new player would, answering what the game asks, and quits.
    telnet.answerUntilEnd({{"What alias do you want to use in the game? ", "Zed\r"},
                           {" <-- Use this? ", "Y"},
                           {"Press [ENTER] to continue: ", "\r"},
                           {"Play the lottery for 10 credits? ", "N"},
                           {"Command? (?=Help): ", "Q"},
                           {"Are you sure? ", "Y"}},
                          telnet.output().find("VEXMOOR", typed));
    // The client ends by itself once the host has closed the connection.
    EXPECT_NE(telnet.wait(), -1) << telnet.output();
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
    logIn(c);
    ASSERT_TRUE(c.readUntil("What alias do you want to use in the game? "))
        << visible(c.received());
    // Most terminals send DEL for their erase key; the game erases on backspace and echoes it.
    c.send("Zedx\x7f\r");
    ASSERT_TRUE(c.readUntil(" <-- Use this? ")) << visible(c.received());
    EXPECT_NE(c.received().find("game? Zedx\b\r\n\r\nZed <-- Use this? "), std::string::npos)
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

TEST(Zarnhost, ASecondCallerIsToldPolitelyWhileTheFirstGoesOn) {
    HostRun run;
    ASSERT_NE(run.port, 0) << run.host->log();
    Client first(run.port);
    ASSERT_TRUE(first.readUntil(kFirstPrompt));

    Client second(run.port);
    second.send("Bob\r\n");  // typing ahead must not cost the message
    EXPECT_TRUE(second.readToEnd());
    EXPECT_EQ(second.received(), kBusyText);
    EXPECT_TRUE(run.logged("refused: another caller is playing"));

    logIn(first);
    ASSERT_TRUE(first.readUntil(bannerText())) << visible(first.received());
    // No colour asked for: the banner comes without colour sequences.
    EXPECT_NE(first.received().find("(Y/N)? N\r\n" + bannerText()), std::string::npos);
    first.close();
    EXPECT_TRUE(run.logged("game exit code"));
    EXPECT_TRUE(run.noDoorLeft());

    Client third(run.port);  // the game is free again
    EXPECT_TRUE(third.readUntil(kFirstPrompt));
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
            if (c.logInFirst) logIn(bad);
            bad.send(c.bytes, 3s);
        }
        waitClosed();
        EXPECT_TRUE(run.noDoorLeft());
        // The host is still there for the next caller, and serves it in full.
        Client next(run.port);
        logIn(next);
        EXPECT_TRUE(next.readUntil(bannerText())) << visible(next.received());
        next.close();
        waitClosed();
        EXPECT_TRUE(run.noDoorLeft());
    }
    EXPECT_TRUE(running(run.host->pid()));
}

// A door that writes without end (the drop file's path, over and over).
const std::string kChattyDoor = "/usr/bin/yes";

TEST(Zarnhost, ASlowReaderNeitherBlocksTheHostNorKeepsTheDoor) {
    HostRun run(kChattyDoor);
    ASSERT_NE(run.port, 0) << run.host->log();
    Client slow(run.port);
    logIn(slow);
    ASSERT_TRUE(run.logged("game started, process "));
    std::this_thread::sleep_for(300ms);  // the door fills every buffer on the way
    // The host still answers others at once.
    auto before = SteadyClock::now();
    Client other(run.port);
    EXPECT_TRUE(other.readToEnd(5s));
    EXPECT_EQ(other.received(), kBusyText);
    EXPECT_LT(SteadyClock::now() - before, 2s);
    // The slow caller hangs up without reading: the door is hung up too.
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
        logIn(c);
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
        logIn(c);
        ASSERT_TRUE(run.logged("game started, process "));
        pid_t door = run.lastDoor();
        ASSERT_GT(door, 0);
        run.host->signal(sig);
        EXPECT_EQ(run.host->wait(), sig == SIGTERM ? 0 : 128 + SIGKILL);
        auto end = SteadyClock::now() + 10s;
        while (running(door) && SteadyClock::now() < end) std::this_thread::sleep_for(10ms);
        EXPECT_FALSE(running(door));
    }
}

}  // namespace
}  // namespace vex::test
