// zarnhost over ssh end to end: the real host and door, and the real OpenSSH client as callers
// run it, including the requests the host refuses and connections that never log in.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <thread>

#include "door/session/startup.h"
#include "door/session/terminal.h"
#include "tests/support/door_fixture.h"
#include "tests/support/host_run.h"
#include "tests/support/loopback.h"
#include "tests/support/ssh_client.h"

namespace vex::test {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

const std::vector<std::string> kWithSsh = {"--ssh", "0"};
const std::string kGreeting =
    "\r\nWelcome to Vexmoor, a game of space trading and warfare.\r\n\r\n"
    "To change your password, press P; to add an SSH key, press K.\r\n"
    "Do you want colour (Y/N)? ";

// Makes the account Ann Smith with the sysop's command, and has the clients give its password.
void addAnn(const HostRun& run, SshClients& clients) {
    ASSERT_NE(run.sshPort, 0) << run.host->log();
    auto [code, out] = shell("printf '" + kPassword + "\\n" + kPassword + "\\n' | " + kHost +
                             " account add 'Ann Smith' --game " + run.gamePath());
    ASSERT_EQ(code, 0) << out;
    clients.password(kPassword);
}

TEST(ZarnhostSsh, AnAccountPlaysToTheSectorViewAndQuits) {
    HostRun run(kZarn, kWithSsh);
    SshClients clients;
    ASSERT_NO_FATAL_FAILURE(addAnn(run, clients));
    auto ssh = clients.start(run.sshPort, "Ann Smith");
    ASSERT_TRUE(ssh->waitFor(kGreeting)) << visible(ssh->output());
    // The password was asked once, by the client; the host asks only the colour question.
    const std::string& out = ssh->output();
    EXPECT_EQ(out.substr(out.find("\r\nWelcome")), kGreeting);
    EXPECT_EQ(clients.asked(), 1);
    std::size_t typed = out.size();
    ssh->type("y");
    ASSERT_TRUE(ssh->waitFor("Y\r\n" + colourSequence(14), typed)) << visible(out);
    ASSERT_TRUE(ssh->waitFor("VEXMOOR", typed)) << visible(out);
    ASSERT_TRUE(playAsNewPlayerAndQuit(*ssh, out.find("VEXMOOR", typed)));
    // The sector view came before the quit; the client saw the shell end as a shell ends.
    EXPECT_NE(out.find("\r\nSector:   1 ", typed), std::string::npos) << visible(out);
    EXPECT_NE(out.find("Connection to 127.0.0.1 closed."), std::string::npos) << visible(out);
    EXPECT_EQ(ssh->wait(), 0);
    EXPECT_TRUE(run.logged("connected (ssh)"));
    EXPECT_TRUE(run.logged("terminal xterm 100x30"));
    EXPECT_TRUE(run.logged("logged in as Ann Smith over ssh"));
    EXPECT_TRUE(run.logged("caller Ann Smith, colour"));
    EXPECT_TRUE(run.logged("closed: the game ended, game exit code 0")) << run.host->log();
    EXPECT_TRUE(run.noDoorLeft());
    std::vector<PlayerRecord> players = loadPlayers(run.game);
    EXPECT_TRUE(std::any_of(players.begin(), players.end(), [](const PlayerRecord& p) {
        return p.realName.text() == "Ann Smith" && p.alias.text() == "Zed";
    }));
}

TEST(ZarnhostSsh, WrongPasswordsAreRefusedAndSlowed) {
    HostRun run(kReportDoor, kWithSsh);
    SshClients clients;
    ASSERT_NO_FATAL_FAILURE(addAnn(run, clients));
    clients.password("wrong horse");
    // The client would try five times; the host ends it after three, each answered later.
    auto start = SteadyClock::now();
    auto bad = clients.start(run.sshPort, "ann_smith", {"-o", "NumberOfPasswordPrompts=5"});
    EXPECT_EQ(bad->wait(60s), 255);
    EXPECT_GE(SteadyClock::now() - start, 1s + 2s + 4s);
    EXPECT_EQ(occurrences(bad->output(), "Permission denied, please try again."), 3u)
        << visible(bad->output());
    EXPECT_NE(bad->output().find(":11: Wrong password. Goodbye.\r"), std::string::npos)
        << visible(bad->output());
    EXPECT_TRUE(run.logged("wrong password for Ann Smith"));
    EXPECT_TRUE(run.logged("closed: the login failed")) << run.host->log();
    EXPECT_EQ(run.count("game started"), 0u);

    // The owner still plays, with the name written without its blank, and the game knows the
    // caller by the account's name.
    clients.password(kPassword);
    auto owner = clients.start(run.sshPort, "ANN_SMITH");
    ASSERT_TRUE(owner->waitFor(kGreeting)) << visible(owner->output());
    owner->type("n");
    ASSERT_TRUE(owner->waitFor("end of report")) << visible(owner->output());
    EXPECT_EQ(dropFileIn(owner->output()), dropFileOf("Ann", "Smith")) << visible(owner->output());
    // A caller who hangs up hangs up the game.
    owner.reset();
    EXPECT_TRUE(
        run.logged("closed: the caller hung up, game exit code " + std::to_string(128 + SIGHUP)))
        << run.host->log();
    EXPECT_TRUE(run.noDoorLeft());
}

TEST(ZarnhostSsh, ANewPlayerRegistersOverSshAndPlaysOverTelnet) {
    HostRun run(kReportDoor, kWithSsh);
    ASSERT_NE(run.sshPort, 0) << run.host->log();
    SshClients clients;
    clients.password(kPassword);
    auto ssh = clients.start(run.sshPort, "new");
    // The login questions, as telnet asks them; no password is asked to reach them.
    const std::pair<std::string, std::string> steps[] = {
        {kFirstPrompt, "Bob\r"},
        {"What is your last name? ", "Jones\r"},
        {"New password: ", kPassword + "\r"},
        {"Type it again: ", kPassword + "\r"},
        {"Your account has been made.\r\nTo change your password, press P; to add an SSH key, "
         "press K.\r\nDo you want colour (Y/N)? ",
         "n"},
    };
    for (const auto& [question, answer] : steps) {
        ASSERT_TRUE(ssh->waitFor(question)) << visible(ssh->output());
        ssh->type(answer);
    }
    EXPECT_TRUE(ssh->waitFor("end of report")) << visible(ssh->output());
    EXPECT_EQ(ssh->output().find(kPassword), std::string::npos);
    EXPECT_EQ(clients.asked(), 0);
    EXPECT_TRUE(run.logged("new account Bob Jones"));

    // The same account over telnet, in line behind its own ssh game.
    Client telnet(run.port);
    ASSERT_TRUE(logIn(telnet, "bob", "JONES", kPassword));
    EXPECT_EQ(occurrences(telnet.received(), "Password: "), 1u) << visible(telnet.received());
    EXPECT_TRUE(telnet.readUntil("Another caller is playing right now. You are next."));
    ssh->type("Q");  // the stand-in door ends on Q
    EXPECT_EQ(ssh->wait(), 0);
    EXPECT_TRUE(telnet.readUntil("\r\nBob\r\nJones\r\n")) << visible(telnet.received());

    // With registration closed, "new" is told so and let go.
    HostRun closed(kReportDoor, {"--ssh", "0", "--no-register"});
    ASSERT_NE(closed.sshPort, 0) << closed.host->log();
    auto refused = clients.start(closed.sshPort, "new");
    EXPECT_EQ(refused->wait(), 255);
    EXPECT_NE(refused->output().find(":11: This host takes no new accounts.\r"), std::string::npos)
        << visible(refused->output());
}

TEST(ZarnhostSsh, RequestsBesideTheShellAreRefusedWithoutHarm) {
    HostRun run(kReportDoor, kWithSsh);
    SshClients clients;
    ASSERT_NO_FATAL_FAILURE(addAnn(run, clients));
    struct Case {
        std::vector<std::string> options, command;
        std::string clientSays, logged;
        int exitCode = 255;
    };
    // A command is not run, and the caller is told why.
    const std::string noCommands =
        "Vexmoor offers its game on this host and runs no commands: connect without one to "
        "play.";
    const Case cases[] = {
        {{}, {"cat", "/etc/passwd"}, noCommands, "refused an exec request", 1},
        {{"-s"}, {"sftp"}, "subsystem request failed on channel 0", "refused the subsystem sftp"},
        {{"-N", "-o", "ExitOnForwardFailure=yes", "-R", "0:127.0.0.1:" + std::to_string(run.port)},
         {},
         "remote port forwarding failed for listen port 0",
         "refused port forwarding"},
        {{"-T"}, {}, "shell request failed on channel 0", "refused a shell without a terminal"},
    };
    std::size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        auto ssh = clients.start(run.sshPort, "ann_smith", c.options, c.command);
        EXPECT_EQ(ssh->wait(), c.exitCode) << visible(ssh->output());
        EXPECT_NE(ssh->output().find(c.clientSays), std::string::npos) << visible(ssh->output());
        EXPECT_TRUE(run.logged(c.logged, seen)) << run.host->log().substr(seen);
        ASSERT_TRUE(run.logged("closed: ", seen));
        seen = run.host->log().find("closed: ", seen) + 1;
    }
    // Local forwarding: the client takes the connection and the host refuses to carry it on.
    int local = freeLoopbackPort();
    auto forwarding = clients.start(
        run.sshPort, "ann_smith",
        {"-N", "-L", std::to_string(local) + ":127.0.0.1:" + std::to_string(run.port)});
    std::unique_ptr<Client> through;
    for (auto end = SteadyClock::now() + 20s; SteadyClock::now() < end && !through;) {
        auto c = std::make_unique<Client>(local);
        if (c->connected()) through = std::move(c);
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(through) << visible(forwarding->output());
    EXPECT_TRUE(through->readToEnd());
    EXPECT_EQ(through->received(), "");
    EXPECT_TRUE(forwarding->waitFor("open failed: administratively prohibited"))
        << visible(forwarding->output());
    EXPECT_TRUE(run.logged("refused port forwarding", seen));
    forwarding.reset();

    EXPECT_EQ(run.count("game started"), 0u);
    auto player = clients.start(run.sshPort, "ann_smith");
    ASSERT_TRUE(player->waitFor(kGreeting)) << visible(player->output());
    player->type("n");
    EXPECT_TRUE(player->waitFor("end of report")) << visible(player->output());
}

TEST(ZarnhostSsh, ConnectionsThatNeverLogInDoNoHarm) {
    HostRun run(kReportDoor, kWithSsh);
    SshClients clients;
    ASSERT_NO_FATAL_FAILURE(addAnn(run, clients));
    // Random bytes for a key exchange: the host closes the connection.
    {
        std::mt19937 rng(18);
        std::string noise(1 << 16, '\0');
        for (char& c : noise) c = static_cast<char>(rng());
        Client garbage(run.sshPort);
        garbage.send("SSH-2.0-x\r\n" + noise, 3s);
        EXPECT_TRUE(garbage.readToEnd());
        EXPECT_EQ(garbage.received().rfind("SSH-2.0-", 0), 0u) << visible(garbage.received());
        EXPECT_TRUE(run.logged("closed: the key exchange failed")) << run.host->log();
    }
    // Three that hold on: a silent connection, one that stops after its version, and a real
    // client waiting at its password prompt. Another caller plays meanwhile.
    Client silent(run.sshPort), versionOnly(run.sshPort);
    versionOnly.send("SSH-2.0-OpenSSH_9.2\r\n");
    clients.password("");
    auto waiting = clients.start(run.sshPort, "ann_smith");
    ASSERT_TRUE(waiting->waitFor("ann_smith@127.0.0.1's password: ")) << visible(waiting->output());
    clients.password(kPassword);
    auto player = clients.start(run.sshPort, "Ann Smith");
    ASSERT_TRUE(player->waitFor(kGreeting)) << visible(player->output());
    player->type("n");
    EXPECT_TRUE(player->waitFor("end of report")) << visible(player->output());
    player->type("Q");
    EXPECT_EQ(player->wait(), 0);
    EXPECT_TRUE(run.logged("closed: the game ended")) << run.host->log();
    EXPECT_EQ(run.count("game started"), 1u);
    EXPECT_TRUE(run.noDoorLeft());
    // The host stops at once, wherever the three hold their connections.
    auto stop = SteadyClock::now();
    run.host->signal(SIGTERM);
    EXPECT_EQ(run.host->wait(), 0) << run.host->log();
    EXPECT_LT(SteadyClock::now() - stop, 5s);
    EXPECT_TRUE(silent.readToEnd(5s));
    EXPECT_TRUE(versionOnly.readToEnd(5s));
    // The client notices once its password is typed.
    waiting->type(kPassword + "\r");
    EXPECT_EQ(waiting->wait(5s), 255);
}

TEST(ZarnhostSsh, TheHostKeyIsTheSameAfterARestart) {
    TempDir game;
    Universe::basic().save(game);
    const std::string key = game.file("ZARNHOST.KEY");
    SshClients clients;
    // Known to the client by a name of its own: the host's port changes with each start.
    const std::vector<std::string> strict = {"-o", "HostKeyAlias=vexmoor", "-o",
                                             "StrictHostKeyChecking=yes"};
    std::string fingerprint, bytes;
    {
        HostRun first(kReportDoor, kWithSsh, &game);
        ASSERT_NE(first.sshPort, 0) << first.host->log();
        const std::string mark = "host key made in " + key + ", fingerprint ";
        ASSERT_TRUE(first.logged(mark));
        std::size_t at = first.host->log().find(mark) + mark.size();
        fingerprint = first.host->log().substr(at, first.host->log().find('\n', at) - at);
        // The fingerprint the sysop publishes is the key file's, as ssh-keygen shows it.
        EXPECT_NE(shell("ssh-keygen -l -f " + key).second.find(" " + fingerprint + " "),
                  std::string::npos);
        struct stat st {};
        ASSERT_EQ(stat(key.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        bytes = game.read("ZARNHOST.KEY");
        auto ssh = clients.start(first.sshPort, "new", {"-o", "HostKeyAlias=vexmoor"});
        EXPECT_TRUE(ssh->waitFor(kFirstPrompt)) << visible(ssh->output());
    }
    HostRun second(kReportDoor, kWithSsh, &game);
    ASSERT_NE(second.sshPort, 0) << second.host->log();
    EXPECT_TRUE(second.logged("host key " + key + ", fingerprint " + fingerprint + "\n"))
        << second.host->log();
    EXPECT_EQ(game.read("ZARNHOST.KEY"), bytes);
    auto ssh = clients.start(second.sshPort, "new", strict);
    EXPECT_TRUE(ssh->waitFor(kFirstPrompt)) << visible(ssh->output());

    // A damaged key stops the host, and stays for the sysop to mend.
    ssh.reset();
    second.host->signal(SIGTERM);
    ASSERT_EQ(second.host->wait(), 0) << second.host->log();
    game.write("ZARNHOST.KEY", bytes.substr(0, bytes.size() / 2));
    HostRun damaged(kReportDoor, kWithSsh, &game);
    EXPECT_EQ(damaged.host->wait(), 1);
    EXPECT_NE(damaged.host->log().find("the ssh host key " + key + " is damaged"),
              std::string::npos)
        << damaged.host->log();
    EXPECT_EQ(game.read("ZARNHOST.KEY"), bytes.substr(0, bytes.size() / 2));
}

}  // namespace
}  // namespace vex::test
