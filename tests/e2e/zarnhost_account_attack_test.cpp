// zarnhost's accounts against hostile callers, on loopback: a ship taken with two blanks, guesses
// that hang up to outrun the slow-down (telnet, the web page and ssh) or come from a crowd of
// addresses, one account holding the waiting line, and a registration flood answered at once.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "tests/support/door_fixture.h"
#include "tests/support/host_run.h"
#include "tests/support/ssh_client.h"
#include "tests/support/web_client.h"

namespace vex::test {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

const std::string kColourQuestion = "Do you want colour (Y/N)? ";

// The lines of the account file.
std::size_t accountsIn(const std::string& game) {
    std::ifstream in(game + "/ZARNHOST.ACC");
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
}

// Makes the account name (and its password) with the sysop's command.
void addAccount(const HostRun& run, const std::string& name) {
    auto [code, out] = shell("printf '" + kPassword + "\\n" + kPassword + "\\n' | " + kHost +
                             " account add '" + name + "' --game " + run.gamePath());
    ASSERT_EQ(code, 0) << out;
}

TEST(ZarnhostAccountAttacks, NamesThatDifferOnlyInBlanksReachNoOtherShip) {
    HostRun run(kReportDoor);
    ASSERT_NE(run.port, 0) << run.host->log();
    Client owner(run.port);
    ASSERT_TRUE(logIn(owner, "Mary Ann", "Smith"));
    ASSERT_TRUE(owner.readUntil("end of report"));
    EXPECT_EQ(dropFileIn(owner.received()), dropFileOf("Mary", "Ann Smith"));
    owner.close();
    // More blanks, or the blank moved, make no new account: they are the owner's name, whose
    // password the caller does not have.
    for (const auto& [first, last] : {std::pair{"Mary  Ann", "Smith"}, {" Mary", "Ann   Smith "}}) {
        Client thief(run.port, "127.0.0.7");
        ASSERT_TRUE(thief.readUntil(kFirstPrompt));
        thief.send(std::string(first) + "\r\n" + last + "\r\n");
        ASSERT_TRUE(thief.readUntil("Password: ")) << visible(thief.received());
        EXPECT_EQ(thief.received().find("New password"), std::string::npos);
    }
    EXPECT_EQ(accountsIn(run.gamePath()), 1u);

    // A file of an older host that holds both: the host says so, and lets neither in.
    run.host->signal(SIGTERM);
    ASSERT_EQ(run.host->wait(), 0);
    std::ifstream in(run.gamePath() + "/ZARNHOST.ACC");
    std::string line;
    std::getline(in, line);
    const std::string hash = line.substr(line.find('\t') + 1);
    run.game.write("ZARNHOST.ACC", "Mary Ann Smith\t" + hash + "\nMary  Ann Smith\t" +
                                       hash.substr(0, hash.find('\t')) + "\t1\t127.0.0.7\n");
    HostRun again(kReportDoor, {}, &run.game);
    ASSERT_NE(again.port, 0) << again.host->log();
    EXPECT_TRUE(again.logged(
        "ZARNHOST.ACC holds \"Mary Ann Smith\" and \"Mary  Ann Smith\", which the game takes for "
        "one name; none of them can log in until the sysop removes all but one"));
    Client caller(again.port);
    ASSERT_TRUE(caller.readUntil(kFirstPrompt));
    caller.send("Mary\r\nAnn Smith\r\n");
    EXPECT_TRUE(caller.readUntil(
        "There is no account for Mary Ann Smith. The sysop has to settle which account holds "
        "this name before it can be used.\r\n" +
        kFirstPrompt))
        << visible(caller.received());
}

// A caller's line on telnet or the web page, for the guesses below.
struct Line {
    std::function<void(const std::string&)> send;
    std::function<bool(const std::string&, std::chrono::milliseconds)> readUntil;
    std::shared_ptr<void> keep;  // the client itself
};

template <class C>
Line lineOf(std::shared_ptr<C> c) {
    return {[c](const std::string& keys) { c->send(keys); },
            [c](const std::string& text, std::chrono::milliseconds limit) {
                return c->readUntil(text, limit);
            },
            c};
}

// After two guesses from an address, each hung up as soon as the host has checked it (its log
// names each, for an account of its own), the right password from there is checked only once
// the address's wait is over: two seconds from the second. The caller opens a connection,
// guesses and hangs up through guess(name, password, account's line in the log), and gives
// the right password through rightOne(), which says when it was let in.
void hangUpsGainNothing(
    HostRun& run, const std::string& tag,
    const std::function<void(const std::string&, const std::string&, const std::string&)>& guess,
    const std::function<SteadyClock::time_point()>& rightOne) {
    for (const char* who : {"Bob", "Cy"})
        ASSERT_NO_FATAL_FAILURE(addAccount(run, std::string(who) + " " + tag));
    SteadyClock::time_point second;
    for (const char* who : {"Bob", "Cy"}) {
        const std::string name = std::string(who) + " " + tag;
        guess(name, "wrong horse", "wrong password for " + name);
        second = SteadyClock::now();
    }
    EXPECT_GE(rightOne() - second, 1500ms);
}

TEST(ZarnhostAccountAttacks, HangingUpAfterEachGuessDoesNotOutrunTheWait) {
    HostRun run(kReportDoor, {"--web", "0"});
    ASSERT_NE(run.port, 0) << run.host->log();
    const int web = webPort(run);
    ASSERT_NO_FATAL_FAILURE(addAccount(run, "Ann Smith"));
    const std::pair<const char*, std::function<Line(const std::string&)>> transports[] = {
        {"Telnet",
         [&](const std::string& from) { return lineOf(std::make_shared<Client>(run.port, from)); }},
        {"Web",
         [&](const std::string& from) { return lineOf(std::make_shared<WebClient>(web, from)); }},
    };
    bool first = true;
    for (const auto& [transport, open] : transports) {
        SCOPED_TRACE(transport);
        const std::string from = std::string("127.0.5.") + (first ? "1" : "2");
        auto typed = [&](const std::string& name, const std::string& password) {
            std::size_t blank = name.find(' ');
            return name.substr(0, blank) + "\r\n" + name.substr(blank + 1) + "\r\n" + password +
                   "\r\n";
        };
        hangUpsGainNothing(
            run, transport,
            [&](const std::string& name, const std::string& password, const std::string& logged) {
                Line line = open(from);
                ASSERT_TRUE(line.readUntil(kFirstPrompt, 20s));
                line.send(typed(name, password));
                ASSERT_TRUE(run.logged(logged)) << run.host->log();
            },
            [&] {
                Line line = open(from);
                EXPECT_TRUE(line.readUntil(kFirstPrompt, 20s));
                line.send(typed("Ann Smith", kPassword));
                EXPECT_TRUE(line.readUntil(kColourQuestion, 20s)) << run.host->log();
                return SteadyClock::now();
            });
        first = false;
    }

    // The same over ssh, by OpenSSH's client.
    HostRun ssh(kReportDoor, {"--ssh", "0"});
    ASSERT_NE(ssh.sshPort, 0) << ssh.host->log();
    ASSERT_NO_FATAL_FAILURE(addAccount(ssh, "Ann Smith"));
    SshClients clients;
    hangUpsGainNothing(
        ssh, "Ssh",
        [&](const std::string& name, const std::string& password, const std::string& logged) {
            clients.password(password);
            auto client = clients.start(ssh.sshPort, name);
            ASSERT_TRUE(ssh.logged(logged)) << ssh.host->log();
        },
        [&] {
            clients.password(kPassword);
            auto client = clients.start(ssh.sshPort, "ann_smith");
            EXPECT_TRUE(client->waitFor(kColourQuestion)) << visible(client->output());
            return SteadyClock::now();
        });
}

TEST(ZarnhostAccountAttacks, ACrowdOfAddressesGuessesNoFasterAndTheOwnerStillGetsIn) {
    HostRun run(kReportDoor);
    ASSERT_NE(run.port, 0) << run.host->log();
    {
        Client owner(run.port);  // from where the owner plays
        ASSERT_TRUE(logIn(owner));
    }
    // Twelve fresh addresses guess at once, each once.
    std::vector<std::unique_ptr<Client>> crowd;
    for (int i = 1; i <= 12; ++i) {
        crowd.push_back(std::make_unique<Client>(run.port, "127.0.6." + std::to_string(i)));
        ASSERT_TRUE(crowd.back()->readUntil(kFirstPrompt));
        crowd.back()->send("Ann\r\nSmith\r\nguess " + std::to_string(i) + "\r\n");
    }
    // The owner, meanwhile, from his own address, is let in without waiting behind them.
    Client owner(run.port);
    ASSERT_TRUE(owner.readUntil(kFirstPrompt));
    auto start = SteadyClock::now();
    owner.send("Ann\r\nSmith\r\n" + kPassword + "\r\n");
    ASSERT_TRUE(owner.readUntil(kColourQuestion));
    EXPECT_LT(SteadyClock::now() - start, 2s);
    // In ten seconds the account's wait (1, 2, 4, 8 s) lets at most five of them be checked;
    // those still waiting when their callers go are never checked.
    std::this_thread::sleep_until(start + 10s);
    crowd.clear();
    // The log: a line for the first wrong password, and one for the rest, with how many came
    // from how many addresses (here one each).
    ASSERT_TRUE(run.logged("wrong password for Ann Smith"));
    EXPECT_EQ(run.count("wrong password for Ann Smith"), 1u) << run.host->log();
    run.host->signal(SIGTERM);
    ASSERT_EQ(run.host->wait(), 0);
    const std::string& log = run.host->log();
    std::size_t at = log.rfind(" more wrong password");
    ASSERT_NE(at, std::string::npos) << log;
    const int counted = std::atoi(log.c_str() + log.rfind(' ', at - 1) + 1);
    EXPECT_GE(1 + counted, 3) << log;
    EXPECT_LE(1 + counted, 5) << log;
    EXPECT_EQ(numberAfter(log, " for Ann Smith, from ", at), counted) << log;
}

TEST(ZarnhostAccountAttacks, OneAccountHoldsOnePlaceInLine) {
    HostRun run(kReportDoor);
    ASSERT_NE(run.port, 0) << run.host->log();
    Client player(run.port);
    ASSERT_TRUE(logIn(player));
    ASSERT_TRUE(player.readUntil("end of report"));
    // The same account from three more addresses: one place in line, the others sent away.
    std::vector<std::unique_ptr<Client>> again;
    for (int i = 1; i <= 3; ++i) {
        again.push_back(std::make_unique<Client>(run.port, "127.0.7." + std::to_string(i)));
        ASSERT_TRUE(logIn(*again.back()));
    }
    ASSERT_TRUE(again[0]->readUntil("press Q to leave the line.\r\n"));
    EXPECT_EQ(afterLogin(*again[0]),
              "\r\nAnother caller is playing right now. You are next. The game starts when it "
              "is\r\nyour turn; press Q to leave the line.\r\n");
    for (std::size_t i = 1; i < again.size(); ++i) {
        EXPECT_TRUE(again[i]->readToEnd());
        EXPECT_EQ(afterLogin(*again[i]),
                  "\r\nAnother caller is playing right now, and your account waits in line on "
                  "another connection.\r\nThe game starts there when it is your turn.\r\n");
    }
    // Another account comes next after it, not behind a line full of it.
    Client bob(run.port, "127.0.7.9");
    ASSERT_TRUE(logIn(bob, "Bob", "Jones"));
    EXPECT_TRUE(bob.readUntil("You are number 2 in line."));
    ASSERT_TRUE(run.logged("waiting in line, place 2"));
    EXPECT_EQ(run.count("closed: the account waits in line on another connection"), 2u);
}

TEST(ZarnhostAccountAttacks, CallersWhoAnswerAtOnceDoNotPassTheRegistrationLimits) {
    HostRun run(kReportDoor);
    ASSERT_NE(run.port, 0) << run.host->log();
    // Four callers from each of two addresses wait at the second password, then answer at once.
    std::vector<std::unique_ptr<Client>> bots;
    for (int i = 0; i < 8; ++i) {
        bots.push_back(std::make_unique<Client>(run.port, "127.0.8." + std::to_string(1 + i / 4)));
        ASSERT_TRUE(bots.back()->readUntil(kFirstPrompt));
        bots.back()->send("Bot\r\nNumber" + std::to_string(i) + "\r\n" + kPassword + "\r\n");
        ASSERT_TRUE(bots.back()->readUntil("Type it again: ")) << visible(bots.back()->received());
    }
    for (auto& bot : bots) bot->send(kPassword + "\r\n");
    std::size_t made = 0, refused = 0;
    const std::string refusal =
        "No more new accounts can be made from your address today.\r\nGoodbye.\r\n";
    for (auto& bot : bots) {
        for (auto end = SteadyClock::now() + 30s; SteadyClock::now() < end;) {
            if (bot->received().find(kColourQuestion) != std::string::npos) {
                ++made;
                break;
            }
            if (bot->received().find(refusal) != std::string::npos) {
                ++refused;
                break;
            }
            bot->readSome(50);
        }
    }
    EXPECT_EQ(made, 6u);
    EXPECT_EQ(refused, 2u);
    EXPECT_EQ(accountsIn(run.gamePath()), 6u);
}

}  // namespace
}  // namespace vex::test
