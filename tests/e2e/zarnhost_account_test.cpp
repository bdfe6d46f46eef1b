// zarnhost's accounts end to end, for the player who has lost or wants to change his password:
// the sysop's contact line with every wrong password and a closed registration, a change of
// password at the host's login, over telnet, the web page and ssh, and ssh keys, added by the
// player at the login or by the sysop, that OpenSSH's client logs in with.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "tests/support/door_fixture.h"
#include "tests/support/host_run.h"
#include "tests/support/ssh_client.h"
#include "tests/support/web_client.h"

namespace vex::test {
namespace {

using namespace std::chrono_literals;

const std::string kContact = "Lost your password? Mail sysop@example.org.";
const std::string kChoices =
    "To change your password, press P; to add an SSH key, press K.\r\nDo you want colour (Y/N)? ";

void addAccount(const HostRun& run, const std::string& name, const std::string& password) {
    auto [code, out] = shell("printf '" + password + "\\n" + password + "\\n' | " + kHost +
                             " account add '" + name + "' --game " + run.gamePath());
    ASSERT_EQ(code, 0) << out;
}

TEST(ZarnhostAccounts, TheSysopsContactLineComesWithEveryRefusal) {
    HostRun run(kReportDoor, {"--ssh", "0", "--contact", kContact});
    ASSERT_NE(run.port, 0) << run.host->log();
    ASSERT_NO_FATAL_FAILURE(addAccount(run, "Ann Smith", kPassword));
    Client telnet(run.port);
    ASSERT_TRUE(telnet.readUntil(kFirstPrompt));
    telnet.send("Ann\r\nSmith\r\nnot it at all\r\n");
    EXPECT_TRUE(telnet.readUntil("Password: \r\nWrong password.\r\n" + kContact + "\r\nPassword: "))
        << visible(telnet.received());
    // Over ssh the client shows the last refusal's words.
    SshClients clients;
    clients.password("not it at all");
    auto ssh = clients.start(run.sshPort, "ann_smith", {"-o", "NumberOfPasswordPrompts=5"});
    EXPECT_EQ(ssh->wait(60s), 255);
    EXPECT_NE(ssh->output().find("Wrong password. Goodbye. " + kContact), std::string::npos)
        << visible(ssh->output());

    HostRun closed(kReportDoor, {"--ssh", "0", "--no-register", "--contact", kContact});
    ASSERT_NE(closed.port, 0) << closed.host->log();
    Client stranger(closed.port);
    ASSERT_TRUE(stranger.readUntil(kFirstPrompt));
    stranger.send("Bob\r\nJones\r\n");
    EXPECT_TRUE(
        stranger.readUntil("There is no account for Bob Jones. This host takes no new "
                           "accounts.\r\n" +
                           kContact + "\r\n" + kFirstPrompt))
        << visible(stranger.received());
    auto fresh = clients.start(closed.sshPort, "new");
    EXPECT_EQ(fresh->wait(), 255);
    EXPECT_NE(fresh->output().find("This host takes no new accounts. " + kContact),
              std::string::npos)
        << visible(fresh->output());
}

// A caller's line to the host: what it has received, and keys to send.
struct Caller {
    std::function<bool(const std::string&)> shows;  // waits for text in what came from now on
    std::function<void(const std::string&)> type;
    std::shared_ptr<void> keep;
};

template <class C>
Caller callerOf(std::shared_ptr<C> c) {
    auto seen = std::make_shared<std::size_t>(0);
    return {[c, seen](const std::string& text) {
                bool ok = c->readUntil(text, 20s, *seen);
                if (ok) *seen = c->received().find(text, *seen) + text.size();
                return ok;
            },
            [c](const std::string& keys) { c->send(keys); }, c};
}

TEST(ZarnhostAccounts, APlayerChangesHisPasswordOnEveryTransport) {
    HostRun run(kReportDoor, {"--ssh", "0", "--web", "0"});
    ASSERT_NE(run.sshPort, 0) << run.host->log();
    const int web = webPort(run);
    SshClients clients;
    // Each transport's caller, with an account and an address of his own, logs in with a
    // password and gets to the choices.
    const std::pair<std::string, std::function<Caller(const std::string&)>> transports[] = {
        {"Telnet",
         [&](const std::string& password) {
             Caller c = callerOf(std::make_shared<Client>(run.port, "127.0.11.1"));
             EXPECT_TRUE(c.shows(kFirstPrompt));
             c.type("Ann\r\nTelnet\r\n" + password + "\r\n");
             return c;
         }},
        {"Web",
         [&](const std::string& password) {
             Caller c = callerOf(std::make_shared<WebClient>(web, "127.0.11.2"));
             EXPECT_TRUE(c.shows(kFirstPrompt));
             c.type("Ann\r\nWeb\r\n" + password + "\r\n");
             return c;
         }},
        {"Ssh",
         [&](const std::string& password) {
             clients.password(password);
             std::shared_ptr<PtyProcess> ssh = clients.start(run.sshPort, "ann_ssh");
             auto seen = std::make_shared<std::size_t>(0);
             return Caller{[ssh, seen](const std::string& text) {
                               bool ok = ssh->waitFor(text, *seen);
                               if (ok) *seen = ssh->output().find(text, *seen) + text.size();
                               return ok;
                           },
                           [ssh](const std::string& keys) { ssh->type(keys); }, ssh};
         }},
    };
    for (const auto& [transport, open] : transports) {
        SCOPED_TRACE(transport);
        const std::string account = "Ann " + transport, next = "new " + kPassword;
        ASSERT_NO_FATAL_FAILURE(addAccount(run, account, kPassword));
        {
            Caller c = open(kPassword);
            ASSERT_TRUE(c.shows(kChoices));
            // A wrong old password changes nothing and is a wrong password.
            c.type("p");
            ASSERT_TRUE(c.shows("Old password: "));
            c.type("not the old one\r");
            ASSERT_TRUE(c.shows("Wrong password.\r\n" + kChoices));
            c.type("P");
            ASSERT_TRUE(c.shows("Old password: "));
            c.type(kPassword + "\r");
            ASSERT_TRUE(c.shows("New password: "));
            c.type(next + "\r" + next + "\r");
            ASSERT_TRUE(
                c.shows("Type it again: \r\nYour password has been changed.\r\n" + kChoices));
            c.type("n");
            ASSERT_TRUE(c.shows("end of report"));
            c.type("Q");
        }
        EXPECT_TRUE(run.logged("new password for " + account));
        // The new password is the account's, the old one is not.
        Caller old = open(kPassword);
        EXPECT_TRUE(old.shows(transport == "Ssh" ? "Permission denied" : "Wrong password."));
        Caller again = open(next);
        ASSERT_TRUE(again.shows(kChoices));
        again.type("n");
        EXPECT_TRUE(again.shows("end of report"));
        again.type("Q");
    }
}

// A new ed25519 key pair made by OpenSSH's ssh-keygen in the clients' home, named name; the
// public key's line.
std::string makeKey(const SshClients& clients, const std::string& name) {
    const std::string file = clients.home().file(name);
    auto [code, out] = shell("ssh-keygen -q -t ed25519 -N '' -C " + name + "@home -f " + file);
    EXPECT_EQ(code, 0) << out;
    std::string line = clients.home().read(name + ".pub");
    return line.substr(0, line.find('\n'));
}

// ssh's options for a login by the key file alone.
std::vector<std::string> byKey(const SshClients& clients, const std::string& name) {
    return {"-i", clients.home().file(name),           "-o", "IdentitiesOnly=yes",
            "-o", "PreferredAuthentications=publickey"};
}

TEST(ZarnhostAccounts, SshKeysAddedAtTheLoginOrByTheSysopLogTheClientIn) {
    HostRun run(kReportDoor, {"--ssh", "0"});
    ASSERT_NE(run.sshPort, 0) << run.host->log();
    ASSERT_NO_FATAL_FAILURE(addAccount(run, "Ann Smith", kPassword));
    SshClients clients;
    const std::string laptop = makeKey(clients, "laptop"), phone = makeKey(clients, "phone");
    makeKey(clients, "stranger");
    // Ann pastes her laptop's key at the choices after her password.
    {
        Client telnet(run.port);
        ASSERT_TRUE(telnet.readUntil(kFirstPrompt));
        telnet.send("Ann\r\nSmith\r\n" + kPassword + "\r\n");
        ASSERT_TRUE(telnet.readUntil(kChoices));
        telnet.send("k");
        ASSERT_TRUE(telnet.readUntil("Key: "));
        telnet.send(laptop + "\r\n");
        ASSERT_TRUE(telnet.readUntil("The key has been added: ssh takes it for your account.\r\n" +
                                     kChoices))
            << visible(telnet.received());
    }
    EXPECT_TRUE(run.logged("new ssh key for Ann Smith"));
    // The sysop adds her phone's from its .pub file.
    auto [code, out] = shell(kHost + " account key add 'ann smith' " +
                             clients.home().file("phone.pub") + " --game " + run.gamePath());
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, "zarnhost: added 1 ssh key to the account Ann Smith\n");
    // Each key logs the client in without a password; a key that is not hers does not.
    const std::string greeting =
        "\r\nWelcome to Vexmoor, a game of space trading and warfare.\r\n\r\n" + kChoices;
    for (const char* key : {"laptop", "phone"}) {
        SCOPED_TRACE(key);
        auto ssh = clients.start(run.sshPort, "ann_smith", byKey(clients, key));
        ASSERT_TRUE(ssh->waitFor(greeting)) << visible(ssh->output());
        ssh->type("n");
        EXPECT_TRUE(ssh->waitFor("end of report")) << visible(ssh->output());
        ssh->type("Q");
        EXPECT_EQ(ssh->wait(), 0);
    }
    EXPECT_EQ(clients.asked(), 0);
    EXPECT_TRUE(run.logged("authenticated by an ssh key of Ann Smith"));
    EXPECT_TRUE(run.logged("logged in as Ann Smith over ssh"));
    auto stranger = clients.start(run.sshPort, "ann_smith", byKey(clients, "stranger"));
    EXPECT_EQ(stranger->wait(), 255);
    EXPECT_NE(stranger->output().find("Permission denied (publickey,password)."), std::string::npos)
        << visible(stranger->output());
    // The password still logs in; a reset takes the keys away with it.
    clients.password(kPassword);
    auto password = clients.start(run.sshPort, "ann_smith");
    EXPECT_TRUE(password->waitFor(greeting)) << visible(password->output());
    password.reset();
    ASSERT_TRUE(run.noDoorLeft());
    auto [reset, said] = shell("printf 'other secret\\nother secret\\n' | " + kHost +
                               " account reset 'Ann Smith' --game " + run.gamePath());
    EXPECT_EQ(reset, 0);
    EXPECT_NE(said.find("and took away its 2 ssh keys"), std::string::npos) << said;
    auto after = clients.start(run.sshPort, "ann_smith", byKey(clients, "laptop"));
    EXPECT_EQ(after->wait(), 255) << visible(after->output());
}

}  // namespace
}  // namespace vex::test
