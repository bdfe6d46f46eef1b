// zarnhost's web page against hostile clients, on loopback: frames and messages too large,
// broken and unmasked frames, WebSockets from other sites' pages, garbage instead of HTTP, idle
// connections and a flood of them. The host stays up with its memory flat, and the game goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <thread>

#include "tests/support/door_fixture.h"
#include "tests/support/host_run.h"
#include "tests/support/web_client.h"

namespace vex::test {
namespace {

using namespace std::chrono_literals;

// The greeting and the first question, as the caller's screen gets them.
const std::string kGreeting =
    "\r\nWelcome to Vexmoor, a game of space trading and warfare.\r\n\r\nWhat is your first name? ";

TEST(ZarnhostWebAttacks, HostileWebSocketsLeaveTheHostAndTheGameUnharmed) {
    HostRun run(kReportDoor, {"--web", "0"});
    int port = webPort(run);
    ASSERT_NE(port, 0) << run.host->log();
    std::mt19937 rng(15);
    std::string noise(1 << 16, '\0');
    for (char& c : noise) c = static_cast<char>(rng());
    const std::string kilobyte(1024, 'a');
    const std::string evil = upgradeRequest(port, "http://evil.example");
    struct Case {
        const char* what;
        std::string request;  // the opening request; empty: the page's own
        std::string bytes;    // sent once the WebSocket is open
        std::string head;     // how the host answers the request
        int closeCode;        // the host's close frame; 0: none, or none waited for
        std::string screen;   // what the caller's screen shows (from its start)
        std::string logged;   // the session's outcome in the log
    };
    const Case cases[] = {
        {"a message over the limit in one frame", "", frame(2, std::string(100000, 'a')),
         "HTTP/1.1 101 ", 1009, kGreeting,
         "closed: the client sent a message longer than 4096 bytes"},
        {"a frame that claims a terabyte", "", frame(2, kilobyte, true, true, 1ull << 40),
         "HTTP/1.1 101 ", 1009, kGreeting, "closed: the client sent a message longer than"},
        {"a message over the limit in fragments", "",
         frame(2, kilobyte, false) + frame(0, kilobyte, false) + frame(0, kilobyte, false) +
             frame(0, kilobyte, false) + frame(0, kilobyte),
         "HTTP/1.1 101 ", 1009, kGreeting, "closed: the client sent a message longer than"},
        {"keys in fragments", "", frame(2, "A", false) + frame(0, "nn", false) + frame(0, "\r"),
         "HTTP/1.1 101 ", 0, kGreeting + "Ann\r\nWhat is your last name? ", ""},
        {"a continuation with nothing before it", "", frame(0, "Ann\r"), "HTTP/1.1 101 ", 1002,
         kGreeting, "closed: the caller hung up"},
        {"text that is not UTF-8", "", frame(1, "\xff\xfe\r"), "HTTP/1.1 101 ", 1007, kGreeting,
         "closed: the caller hung up"},
        {"random bytes", "", noise, "HTTP/1.1 101 ", 0, kGreeting, ""},
        {"a flood of pings", "",
         [] {
             std::string pings;
             for (int i = 0; i < 20000; ++i) pings += frame(9, "ping");
             return pings;
         }(),
         "HTTP/1.1 101 ", 0, kGreeting, ""},
        // The WebSocket is the page's own: no other site's page, and no page at all, opens one.
        {"another site's page", evil, "", "HTTP/1.0 403 ", 0, "", ""},
        {"no Origin", upgradeRequest(port, ""), "", "HTTP/1.0 403 ", 0, "", ""},
        {"no protocol", upgradeRequest(port, ownOrigin(port), ""), "", "", 0, "", ""},
        {"another protocol", upgradeRequest(port, ownOrigin(port), "chat"), "", "", 0, "", ""},
        {"garbage instead of a request", noise, "", "", 0, "", ""},
        {"headers over 4 KiB",
         "GET / HTTP/1.1\r\nHost: x\r\nX-Padding: " + std::string(8192, 'x') + "\r\n\r\n", "", "",
         0, "", ""},
    };
    long before = residentKb(run.host->pid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t logSeen = run.host->log().size();
        {
            WebClient bad(port, "", c.request);
            if (c.head.empty()) {
                EXPECT_EQ(bad.head().find(" 101 "), std::string::npos) << visible(bad.head());
            } else {
                EXPECT_EQ(bad.head().rfind(c.head, 0), 0u) << visible(bad.head());
            }
            if (bad.open()) {
                ASSERT_TRUE(bad.readUntil(kFirstPrompt, 10s)) << visible(bad.received());
                bad.sendRaw(c.bytes, 5s);
                if (c.closeCode != 0) {
                    EXPECT_TRUE(bad.readClose(10s));
                    EXPECT_EQ(bad.closeCode(), c.closeCode);
                } else {
                    bad.readUntil(c.screen, 3s);
                }
                EXPECT_EQ(bad.received().substr(0, c.screen.size()), c.screen)
                    << visible(bad.received());
            }
        }
        if (!c.logged.empty()) {
            EXPECT_TRUE(run.logged(c.logged, logSeen)) << run.host->log();
        }
        // The next caller is served at once.
        WebClient next(port);
        ASSERT_TRUE(next.open()) << next.head();
        EXPECT_TRUE(next.readUntil(kFirstPrompt, 10s));
    }
    EXPECT_TRUE(
        run.logged("refused: a WebSocket from another site's page (Origin: "
                   "http://evil.example)"));
    EXPECT_TRUE(run.logged("refused: a WebSocket from another site's page (Origin: none)"));

    // Frames the client failed to mask, or masked with another key than it says: the library
    // takes the payload as it comes, and the game gets only what the caller meant or garbage
    // (here a control key in place of the O, which the login drops).
    for (bool masked : {false, true}) {
        SCOPED_TRACE(masked ? "wrong mask" : "no mask");
        WebClient odd(port);
        ASSERT_TRUE(odd.readUntil(kFirstPrompt));
        std::string bytes = frame(2, "Odd\r", true, masked);
        if (masked) bytes[2] ^= 0x55;  // the first byte of the key
        odd.sendRaw(bytes);
        EXPECT_TRUE(odd.readUntil("What is your last name? ", 10s)) << visible(odd.received());
        EXPECT_EQ(odd.received(),
                  kGreeting + (masked ? "dd" : "Odd") + "\r\nWhat is your last name? ");
    }

    // And a whole game after all of it, for a caller of the page.
    WebClient player(port);
    ASSERT_TRUE(logIn(player));
    EXPECT_TRUE(player.readUntil("end of report")) << visible(player.received());
    EXPECT_LT(residentKb(run.host->pid()) - before, 8 * 1024) << before;
    EXPECT_TRUE(running(run.host->pid()));
}

TEST(ZarnhostWebAttacks, AFloodOfConnectionsIsCappedPerAddressAndInAll) {
    HostRun run(kReportDoor, {"--web", "0"});
    int port = webPort(run);
    ASSERT_NE(port, 0) << run.host->log();
    long before = residentKb(run.host->pid());
    // Twenty from one address, then seventy from as many others: eight of the first and 56 of
    // the others make the 64 served; the host closes the rest at once, before any byte.
    std::vector<std::unique_ptr<Client>> held;
    for (int i = 0; i < 20; ++i) held.push_back(std::make_unique<Client>(port, "127.0.3.1"));
    for (int i = 0; i < 70; ++i)
        held.push_back(std::make_unique<Client>(port, "127.0.4." + std::to_string(1 + i)));
    auto refused = [&] {
        return std::count_if(held.begin(), held.end(), [](const auto& c) { return c->ended(); });
    };
    for (auto end = std::chrono::steady_clock::now() + 5s;
         refused() < 26 && std::chrono::steady_clock::now() < end;)
        for (auto& c : held) c->readSome(1);
    EXPECT_EQ(refused(), 26);
    EXPECT_EQ(
        std::count_if(held.begin(), held.begin() + 20, [](const auto& c) { return c->ended(); }),
        12);
    // One line for each address in the minute; telnet callers are still served.
    EXPECT_TRUE(run.logged("127.0.4.70:"));
    EXPECT_EQ(run.count("refused: too many web connections"), 15u) << run.host->log();
    Client caller(run.port);
    EXPECT_TRUE(caller.readUntil(kFirstPrompt, 5s));
    // Once the flood is gone, connections are served again; an idle one is let go after a
    // while.
    held.clear();
    std::unique_ptr<Client> idle;
    for (int i = 0; i < 100 && !(idle && !idle->ended()); ++i) {
        idle = std::make_unique<Client>(port, "127.0.5.1");
        idle->readSome(100);
    }
    ASSERT_FALSE(idle->ended());
    EXPECT_TRUE(idle->readToEnd(30s));
    WebClient next(port);
    EXPECT_TRUE(next.readUntil(kFirstPrompt, 10s)) << next.head();
    EXPECT_LT(residentKb(run.host->pid()) - before, 8 * 1024) << before;
}

// Connections that the client resets before or during the TLS handshake: the library lets
// such a connection go a round after its adoption failed, which must find nothing of it left.
TEST(ZarnhostWebAttacks, ConnectionsResetBeforeTheirTlsHandshakeLeaveTheHostUp) {
    TempDir keys;
    ASSERT_TRUE(makeCertificate(keys));
    HostRun run(kReportDoor, {"--web", "0", "--web-cert", keys.file("cert.pem"), "--web-key",
                              keys.file("key.pem")});
    int port = webPort(run);
    ASSERT_NE(port, 0) << run.host->log();
    // Reset at once, and reset after the first bytes of a ClientHello.
    const std::string hello("\x16\x03\x01\x00\x05\x01\x00\x00\x01\x00", 10);
    for (const std::string& first : {std::string(), hello}) {
        for (int i = 0; i < 100; ++i) {
            Client c(port);
            ASSERT_TRUE(c.connected());
            if (!first.empty()) c.send(first);
            c.reset();
        }
    }
    // The host is up, and serves the page over TLS.
    const std::string answer =
        shell(
            "printf 'GET / HTTP/1.1\\r\\nHost: 127.0.0.1\\r\\nConnection: close\\r\\n\\r\\n' | "
            "openssl s_client -quiet -connect 127.0.0.1:" +
            std::to_string(port) + " 2>/dev/null")
            .second;
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 ", 0), 0u) << answer << run.host->log();
    EXPECT_TRUE(running(run.host->pid())) << run.host->log();
}

}  // namespace
}  // namespace vex::test

namespace vex::test {
namespace {

using namespace std::chrono_literals;

// A page fetch on a connection that a browser keeps open for the next one.
std::string scoresRequest(int port) {
    return "GET /scores HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nConnection: keep-alive\r\n\r\n";
}

// Sends request on c and reads the whole ranking page; false when the host closed instead.
bool fetchScores(Client& c, int port) {
    std::size_t seen = c.received().size();
    c.send(scoresRequest(port));
    return c.readUntil("</html>", 5s, seen);
}

TEST(ZarnhostWebAttacks, KeepAliveConnectionsFromAFewAddressesLeaveRoomForNewVisitors) {
    HostRun run(kReportDoor, {"--web", "0"});
    int port = webPort(run);
    ASSERT_NE(port, 0) << run.host->log();
    // 64 connections from 8 addresses, each fetching the ranking every 3 seconds as a browser
    // might, the connection kept; one that the host closes comes back at once.
    std::vector<std::unique_ptr<Client>> crowd;
    auto address = [](std::size_t n) { return "127.0.6." + std::to_string(1 + n / 8); };
    auto crowdRound = [&] {
        for (std::size_t n = 0; n < 64; ++n) {
            if (crowd.size() <= n) crowd.push_back(nullptr);
            if (!crowd[n] || crowd[n]->ended())
                crowd[n] = std::make_unique<Client>(port, address(n));
            fetchScores(*crowd[n], port);
        }
    };
    crowdRound();
    // Two new visitors meanwhile, from addresses of their own, as a browser loads the page:
    // six fetches at once, then the WebSocket.
    int served = 0;
    for (const char* from : {"127.0.6.9", "127.0.6.10"}) {
        std::vector<std::unique_ptr<Client>> page;
        for (int i = 0; i < 6; ++i) {
            page.push_back(std::make_unique<Client>(port, from));
            page.back()->send(scoresRequest(port));
        }
        for (auto& c : page) served += c->readUntil("</html>", 5s) ? 1 : 0;
        WebClient socket(port, from);
        served += socket.readUntil(kFirstPrompt, 10s) ? 1 : 0;
        std::this_thread::sleep_for(1500ms);
        crowdRound();
    }
    EXPECT_EQ(served, 14) << run.host->log();
    // And the crowd is still served.
    std::size_t open = std::count_if(crowd.begin(), crowd.end(),
                                     [&](auto& c) { return !c->ended() && fetchScores(*c, port); });
    EXPECT_GE(open, 32u);
}

// The opening request of a WebSocket from a page under name, sent to that name.
std::string upgradeUnder(int port, const std::string& name) {
    std::string request = upgradeRequest(port, "http://" + name + ":" + std::to_string(port));
    std::string host = "Host: 127.0.0.1:";
    request.replace(request.find(host), host.size(), "Host: " + name + ":");
    return request;
}

TEST(ZarnhostWebAttacks, AWebSocketOpensOnlyUnderANameThePageIsServedUnder) {
    struct Case {
        std::vector<std::string> options;
        const char* name;
        bool opens;
    };
    const Case cases[] = {
        // By default the address it listens on and localhost; a name that a rebinding of
        // DNS brought to the host's address is its attacker's.
        {{}, "127.0.0.1", true},
        {{}, "localhost", true},
        {{}, "rebind.evil.example", false},
        {{}, "127.0.0.2", false},
        // The sysop's names, and no others.
        {{"--web-host", "game.example.org", "--web-host", "*.vexmoor.example"},
         "game.example.org",
         true},
        {{"--web-host", "game.example.org", "--web-host", "*.vexmoor.example"},
         "Play.Vexmoor.Example",
         true},
        {{"--web-host", "game.example.org"}, "127.0.0.1", false},
        {{"--web-host", "game.example.org"}, "localhost", false},
        {{"--web-host", "game.example.org"}, "game.example.org.evil.example", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> options = {"--web", "0"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        HostRun run(kReportDoor, options);
        int port = webPort(run);
        ASSERT_NE(port, 0) << run.host->log();
        WebClient client(port, "", upgradeUnder(port, c.name));
        if (c.opens) {
            EXPECT_TRUE(client.readUntil(kFirstPrompt, 10s)) << visible(client.head());
        } else {
            EXPECT_EQ(client.head().rfind("HTTP/1.0 403 ", 0), 0u) << visible(client.head());
            EXPECT_TRUE(
                run.logged("refused: a WebSocket for a name the page is not served under (Host: " +
                           std::string(c.name) + ":" + std::to_string(port) + ")"))
                << run.host->log();
        }
    }
}

}  // namespace
}  // namespace vex::test
