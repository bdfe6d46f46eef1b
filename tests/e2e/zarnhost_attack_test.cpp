// zarnhost against hostile callers, on loopback: taking over an account, flooding the
// registration, holding the login, a compressed stream, running out of descriptors and a crowd
// of connections; and what the door is given and what a killed host leaves behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "tests/support/door_fixture.h"
#include "tests/support/host_run.h"

namespace vex::test {
namespace {

using namespace std::chrono_literals;

// The lines of the account file.
std::size_t accountsIn(const std::string& game) {
    std::ifstream in(game + "/ZARNHOST.ACC");
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
}

TEST(ZarnhostAttacks, TakingOverAnAccountFailsAndTheOwnerStillPlays) {
    HostRun run(kReportDoor);
    ASSERT_NE(run.port, 0) << run.host->log();
    {
        Client owner(run.port);
        ASSERT_TRUE(logIn(owner));
        ASSERT_TRUE(owner.readUntil("end of report"));
    }
    // The owner's name in other case is the owner's account: no new one, and the password is
    // not the guesser's. Each wrong answer comes later than the one before.
    Client thief(run.port);
    ASSERT_TRUE(thief.readUntil(kFirstPrompt));
    thief.send("ann\r\nSMITH\r\npassword1\r\nsmith1234\r\nann12345\r\n");
    EXPECT_TRUE(thief.readToEnd(40s));
    const std::string tail =
        "SMITH\r\nPassword: \r\nWrong password.\r\nPassword: \r\nWrong password.\r\nPassword: "
        "\r\nWrong password. Goodbye.\r\n";
    EXPECT_EQ(thief.received().substr(thief.received().find("SMITH\r\n")), tail)
        << visible(thief.received());
    EXPECT_TRUE(run.logged("closed: the login failed"));
    EXPECT_EQ(run.count("wrong password for Ann Smith"), 1u) << run.host->log();
    EXPECT_EQ(run.count("game started"), 1u);
    EXPECT_EQ(run.host->log().find("password1"), std::string::npos);

    // The owner, however she types her name, plays as the account: the game gets its name.
    Client owner(run.port);
    ASSERT_TRUE(logIn(owner, "ANN", "smith"));
    ASSERT_TRUE(owner.readUntil("end of report"));
    EXPECT_EQ(dropFileIn(owner.received()), dropFileOf("Ann", "Smith"))
        << visible(owner.received());
    EXPECT_EQ(accountsIn(run.gamePath()), 1u);
}

TEST(ZarnhostAttacks, AScriptedRegistrationFloodStopsAtTheLimits) {
    struct Case {
        std::vector<std::string> options;
        std::size_t made;
        std::string refusal;
    };
    const Case cases[] = {
        {{}, 3, "No more new accounts can be made from your address today."},
        {{"--accounts-per-address", "9", "--accounts-per-day", "2"},
         2,
         "No more new accounts can be made today."},
        {{"--no-register"}, 0, "This host takes no new accounts."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        HostRun run(kReportDoor, c.options);
        ASSERT_NE(run.port, 0) << run.host->log();
        for (int i = 0; i < 5; ++i) {
            const std::string last = "Number" + std::to_string(i);
            Client bot(run.port);
            if (static_cast<std::size_t>(i) < c.made) {
                ASSERT_TRUE(logIn(bot, "Bot", last));
                EXPECT_TRUE(bot.readUntil("end of report")) << visible(bot.received());
            } else {
                const std::string name = "Bot " + last;
                ASSERT_TRUE(bot.readUntil(kFirstPrompt));
                bot.send("Bot\r\n" + last + "\r\n");
                const std::string told =
                    "There is no account for " + name + ". " + c.refusal + "\r\n" + kFirstPrompt;
                EXPECT_TRUE(bot.readUntil(told)) << visible(bot.received());
            }
        }
        // The game saw only the callers who got an account.
        EXPECT_EQ(accountsIn(run.gamePath()), c.made);
        for (std::size_t n = 0, at = 0; n < c.made; ++n, ++at) {
            ASSERT_TRUE(run.logged("game started", at)) << run.host->log();
            at = run.host->log().find("game started", at);
        }
        EXPECT_EQ(run.count("game started"), c.made);
    }
}

TEST(ZarnhostAttacks, IdleLoginsDoNotKeepAnotherCallerFromPlaying) {
    HostRun run(kReportDoor);
    ASSERT_NE(run.port, 0) << run.host->log();
    Client idle(run.port), halfway(run.port);
    ASSERT_TRUE(idle.readUntil(kFirstPrompt));
    idle.send("A");
    ASSERT_TRUE(halfway.readUntil(kFirstPrompt));
    halfway.send("Ann\r\nSmith\r\n");
    ASSERT_TRUE(halfway.readUntil("New password: "));
    Client player(run.port);
    ASSERT_TRUE(logIn(player, "Bob", "Jones"));
    EXPECT_TRUE(player.readUntil("end of report")) << visible(player.received());
}

// IAC SB COMPRESS2 IAC SE, then a zlib stream that inflates to 256 MiB of keys.
std::string compressionBomb() {
    std::string out = "\xff\xfa\x56\xff\xf0";
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    std::string chunk(1 << 20, 'a'), buf(1 << 16, '\0');
    for (int i = 0; i < 256; ++i) {
        z.next_in = reinterpret_cast<Bytef*>(chunk.data());
        z.avail_in = static_cast<uInt>(chunk.size());
        int flush = i == 255 ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(buf.data());
            z.avail_out = static_cast<uInt>(buf.size());
            deflate(&z, flush);
            out.append(buf.data(), buf.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

TEST(ZarnhostAttacks, ACompressedStreamEndsTheConnectionWithMemoryFlat) {
    HostRun run;
    ASSERT_NE(run.port, 0) << run.host->log();
    const std::string bomb = compressionBomb();
    long before = residentKb(run.host->pid());
    {
        Client bad(run.port);
        ASSERT_TRUE(bad.readUntil(kFirstPrompt));
        bad.send(bomb, 5s);
        EXPECT_TRUE(bad.readToEnd(10s));
    }
    EXPECT_TRUE(
        run.logged("closed: the client turned on compression, which the host does not offer"));
    EXPECT_LT(residentKb(run.host->pid()) - before, 8 * 1024) << before;
    Client next(run.port);
    EXPECT_TRUE(logIn(next));
}

TEST(ZarnhostAttacks, OutOfDescriptorsTheHostRestsAndLogsLittle) {
    HostRun run;
    ASSERT_NE(run.port, 0) << run.host->log();
    // A few more than the host holds at rest (the loop's own, the listener, the signals...).
    rlimit twenty{20, 20};
    ASSERT_EQ(prlimit(run.host->pid(), RLIMIT_NOFILE, &twenty, nullptr), 0);
    std::vector<std::unique_ptr<Client>> held;
    for (int i = 0; i < 20; ++i)
        held.push_back(std::make_unique<Client>(run.port, "127.0.0." + std::to_string(2 + i)));
    ASSERT_TRUE(run.logged("accept failed: Too many open files")) << run.host->log();
    double before = cpuSeconds(run.host->pid());
    std::this_thread::sleep_for(3s);
    EXPECT_LT(cpuSeconds(run.host->pid()) - before, 0.5);
    EXPECT_EQ(run.count("accept failed"), 1u);
    EXPECT_LT(run.host->log().size(), 4096u) << run.host->log();
    // Once descriptors are free again, callers are served.
    held.clear();
    Client next(run.port);
    EXPECT_TRUE(next.readUntil(kFirstPrompt, 10s)) << run.host->log();
}

TEST(ZarnhostAttacks, TwoHundredConnectionsAtOnceAreEachAnswered) {
    HostRun run;
    ASSERT_NE(run.port, 0) << run.host->log();
    const std::string fromAddress =
        "\r\nVexmoor: too many connections from your address. Please try again later.\r\n";
    const std::string atLogin =
        "\r\nVexmoor: too many callers are logging in right now. Please try again in a few "
        "minutes.\r\n";
    // Five from each of forty loopback addresses.
    std::vector<std::unique_ptr<Client>> crowd;
    for (int i = 0; i < 200; ++i)
        crowd.push_back(std::make_unique<Client>(run.port, "127.0.1." + std::to_string(1 + i / 5)));
    // A caller let in hears the telnet negotiation first, one turned away a line of text. All
    // are read within the ten seconds in which a silent connection keeps its place.
    std::size_t greeted = 0, refused = 0;
    for (auto& c : crowd) {
        ASSERT_TRUE(c->connected());
        EXPECT_TRUE(c->readUntil("\r\n", 20s));
        if (c->received().starts_with("\xff")) {
            EXPECT_TRUE(c->readUntil(kFirstPrompt, 5s));
            ++greeted;
        } else {
            EXPECT_TRUE(c->readToEnd(10s));
            EXPECT_TRUE(c->received() == fromAddress || c->received() == atLogin)
                << visible(c->received());
            ++refused;
        }
    }
    EXPECT_EQ(greeted, 32u);
    EXPECT_EQ(refused, 168u);
    // The log names at most the first twenty connections of the minute.
    EXPECT_LE(run.count(" connected"), 20u);
    crowd.clear();
    EXPECT_TRUE(running(run.host->pid()));
}

}  // namespace
}  // namespace vex::test
