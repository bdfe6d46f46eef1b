// zarnhost's loop against floods and failures, end to end on loopback: connections that say
// nothing or leave the ssh handshake unfinished cannot keep another address out of the login,
// idle ssh connections cost no thread, and a start-up call that fails stops the host with its
// reason instead of leaving it deaf to SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/door_fixture.h"
#include "tests/support/host_run.h"

namespace vex::test {
namespace {

using namespace std::chrono_literals;

// Four connections from each of eight loopback addresses (prefix + 1..8) that send nothing.
std::vector<std::unique_ptr<Client>> silentCrowd(int port, const std::string& prefix) {
    std::vector<std::unique_ptr<Client>> crowd;
    for (int i = 0; i < 32; ++i)
        crowd.push_back(std::make_unique<Client>(port, prefix + std::to_string(1 + i / 4)));
    return crowd;
}

TEST(ZarnhostFloods, SilentConnectionsAndUnfinishedHandshakesKeepNobodyOut) {
    HostRun run(kReportDoor, {"--ssh", "0"});
    ASSERT_NE(run.sshPort, 0) << run.host->log();
    struct Case {
        const char* what;
        int port;
        std::string prefix;
    };
    const Case cases[] = {{"silent telnet connections", run.port, "127.0.5."},
                          {"unfinished ssh handshakes", run.sshPort, "127.0.6."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto crowd = silentCrowd(c.port, c.prefix);
        for (auto& silent : crowd) ASSERT_TRUE(silent->connected());
        // A caller from a ninth address is asked for its name at once, and plays.
        Client caller(run.port, c.prefix + "9");
        ASSERT_TRUE(logIn(caller)) << visible(caller.received());
        EXPECT_TRUE(caller.readUntil("end of report")) << visible(caller.received());
        caller.send("Q");
        EXPECT_TRUE(caller.readToEnd());
        // The crowd is let go within seconds, not minutes.
        EXPECT_TRUE(crowd.front()->readToEnd(15s));
        EXPECT_TRUE(crowd.back()->readToEnd(5s));
    }
}

TEST(ZarnhostFloods, IdleSshConnectionsStartNoThread) {
    HostRun run(kReportDoor, {"--ssh", "0"});
    ASSERT_NE(run.sshPort, 0) << run.host->log();
    const int threads = threadCount(run.host->pid());
    std::vector<std::unique_ptr<Client>> idle;
    for (int i = 0; i < 40; ++i)
        idle.push_back(
            std::make_unique<Client>(run.sshPort, "127.0.7." + std::to_string(1 + i / 4)));
    // Each has been answered with the protocol's first line or turned away.
    for (auto& c : idle) EXPECT_TRUE(c->readUntil("\n", 10s));
    EXPECT_EQ(threadCount(run.host->pid()), threads);
    EXPECT_EQ(threads, 2);  // the loop's and the password worker's
}

TEST(ZarnhostFloods, AStartUpCallThatFailsStopsTheHostWithItsReason) {
    TempDir game;
    ASSERT_EQ(shell("cd " + game.path() + " && " + std::string(VEX_BIN_DIR) + "/zarninit").first,
              0);
    int failed = 0, served = 0;
    // Each limit on descriptors fails a later call of the start-up (the loop, the password
    // worker, the signals, the node directory, the host key...), the lowest leaving the loader
    // only the one it needs.
    for (int limit = 5; limit <= 24; ++limit) {
        SCOPED_TRACE("descriptors: " + std::to_string(limit));
        LoggedProcess host(
            "/bin/sh",
            {"-c", "ulimit -n " + std::to_string(limit) + " && exec " + kHost +
                       " --port 0 --ssh 0 --door " + kReportDoor + " --game " + game.path()},
            game.path());
        if (host.waitFor("listening for ssh on", 0, 10s)) {
            ++served;
            // The host hears its signals: SIGTERM ends it.
            host.signal(SIGTERM);
            EXPECT_EQ(host.wait(5s), 0) << host.log();
        } else {
            ++failed;
            EXPECT_EQ(host.wait(5s), 1) << host.log();
            EXPECT_NE(host.log().find("zarnhost: "), std::string::npos) << host.log();
        }
    }
    EXPECT_GT(failed, 0);
    EXPECT_GT(served, 0);
}

}  // namespace
}  // namespace vex::test
