// zarnhost's start-up and what it gives and leaves: the door started clean with its drop file,
// a door given by a relative path, a killed host's node directories, and the sysop's command
// for the accounts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "tests/support/door_fixture.h"
#include "tests/support/host_run.h"

namespace vex::test {
namespace {

using namespace std::chrono_literals;

// The door prints its own arguments, drop file, descriptors and signal masks, so what it was
// started with is read back through the caller's connection.
TEST(ZarnhostSetup, TheDoorStartsCleanWithItsDropFile) {
    // The host's own parent leaves a descriptor open and SIGQUIT ignored.
    int leaked = fcntl(open("/dev/null", O_RDONLY), F_DUPFD, 57);
    // An ignored signal stays ignored across exec, so this has to be set before HostRun starts the
    // host for the host to inherit it.
    signal(SIGQUIT, SIG_IGN);
    HostRun run(kReportDoor);
    signal(SIGQUIT, SIG_DFL);
    close(leaked);
    ASSERT_NE(run.port, 0) << run.host->log();
    Client c(run.port);
    ASSERT_TRUE(logIn(c));
    ASSERT_TRUE(c.readUntil("end of report\r\n")) << visible(c.received());
    // One caller at a time: the door is started without --shared, on the first node.
    const std::string drop =
        std::filesystem::canonical(run.gamePath()).string() + "/ZARNHOST.NOD/NODE1/DORINFO1.DEF";
    // Comparing the whole tail leaves no room for an extra descriptor: an inherited copy at 57 or
    // above would be listed after 2. Signal n is bit n-1 of the mask, so SIGQUIT (3), if still
    // ignored, would show as a SigIgn ending in 4.
    EXPECT_EQ(c.received().substr(c.received().find("arguments:")),
              "arguments: " + drop + "\r\ndrop file:\r\n" + dropFileOf("Ann", "Smith") +
                  "descriptors: 0 1 2\r\nstandard error: /dev/null\r\n"
                  "SigBlk:\t0000000000000000\r\nSigIgn:\t0000000000000000\r\nend of report\r\n");
}

TEST(ZarnhostSetup, ARelativeDoorIsFoundFromWhereTheHostStarts) {
    TempDir game;
    Universe::basic().save(game);
    struct Case {
        std::string door;
        std::string logged;
    };
    // The logged text is what the test waits for. In the first row it is also the prefix the port
    // number follows, so it must end right before the number.
    const Case cases[] = {
        {"door_report", "listening on 127.0.0.1:"},
        {"no_such_door", "cannot run the game program no_such_door: No such file or directory"},
        {".", "cannot run the game program .: not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.door);
        LoggedProcess host(kHost, {"--port", "0", "--game", game.path(), "--door", c.door},
                           VEX_BIN_DIR);
        ASSERT_TRUE(host.waitFor(c.logged)) << host.log();
        // A door that cannot be run ends the host at start-up with code 1, before any caller could
        // meet it.
        if (c.door != "door_report") {
            EXPECT_EQ(host.wait(), 1);
            continue;
        }
        // With --port 0 the system picks the port, so it is read from the log. The listening line
        // alone does not show that the door runs; only a caller's login starts it.
        Client caller(numberAfter(host.log(), c.logged, 0));
        ASSERT_TRUE(logIn(caller));
        EXPECT_TRUE(caller.readUntil("end of report")) << visible(caller.received());
    }
}

TEST(ZarnhostSetup, AKilledHostLeavesNothingOfItsCallerBehind) {
    TempDir game;
    Universe::basic().save(game);
    const std::string nodes = game.path() + "/ZARNHOST.NOD";
    {
        HostRun first(kReportDoor, {}, &game);
        ASSERT_NE(first.port, 0) << first.host->log();
        Client c(first.port);
        ASSERT_TRUE(logIn(c));
        ASSERT_TRUE(c.readUntil("end of report"));
        // Without this check the empty directory found at the end would prove nothing.
        EXPECT_TRUE(std::filesystem::exists(nodes + "/NODE1/DORINFO1.DEF"));
        // A second host on the same game is turned away.
        HostRun second(kReportDoor, {}, &game);
        EXPECT_EQ(second.host->wait(), 1);
        EXPECT_NE(second.host->log().find("another zarnhost serves this game directory"),
                  std::string::npos)
            << second.host->log();
        // SIGKILL cannot be caught, so the first host gets no chance to tidy up. It must come
        // after the second host's refusal, which depends on the first still running.
        first.host->signal(SIGKILL);
        EXPECT_EQ(first.host->wait(), 128 + SIGKILL);
    }
    HostRun next(kReportDoor, {}, &game);
    ASSERT_NE(next.port, 0) << next.host->log();
    // Looked at once the new host listens and before anyone calls, so the emptiness is the work of
    // its start-up. is_empty throws if the directory itself is gone.
    EXPECT_TRUE(std::filesystem::is_empty(nodes));
    struct stat st {};
    ASSERT_EQ(stat(nodes.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(ZarnhostSetup, TheSysopManagesAccountsFromTheCommandLine) {
    HostRun run(kReportDoor);
    ASSERT_NE(run.port, 0) << run.host->log();
    const std::string account = kHost + " account ";
    const std::string game = " --game " + run.gamePath();
    // The passwords become part of printf's format inside single quotes, so they must hold no
    // percent sign, backslash or quote.
    auto typed = [](const std::string& a, const std::string& b) {
        return "printf '" + a + "\\n" + b + "\\n' | ";
    };
    struct Step {
        std::string command;
        int code;
        std::string out;
    };
    // The steps share one account file and their order matters. The second finds the first's
    // account despite the other case and is refused before any prompt. The two failed resets leave
    // "first pass" in force until the fifth step sets "second pass".
    const Step steps[] = {
        {typed("first pass", "first pass") + account + "add 'Bob  Jones '" + game, 0,
         "New password: Type it again: zarnhost: added the account Bob Jones\n"},
        {typed("other pass", "other pass") + account + "add 'BOB JONES'" + game, 1, ""},
        {typed("short", "short") + account + "reset 'bob jones'" + game, 1,
         "New password: Type it again: "},
        {typed("new pass 1", "new pass 2") + account + "reset 'bob jones'" + game, 1,
         "New password: Type it again: "},
        {typed("second pass", "second pass") + account + "reset 'bob jones'" + game, 0,
         "New password: Type it again: zarnhost: set a new password for Bob Jones\n"},
        {account + "remove 'Nobody Here'" + game, 1, ""},
        {account + "add Bob" + game, 2, ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.command);
        // A pipeline's exit code is that of its last command, so zarnhost's is checked and not
        // printf's.
        auto [code, out] = shell(s.command + " 2>/dev/null");
        EXPECT_EQ(code, s.code);
        EXPECT_EQ(out, s.out);
    }
    struct stat st {};
    ASSERT_EQ(stat((run.gamePath() + "/ZARNHOST.ACC").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(std::filesystem::exists(run.gamePath() + "/ZARNHOST.ACC.new"));

    // The running host takes the sysop's changes at once: the new password works, the old one
    // does not, and a removed account's name is reserved until the sysop releases it.
    Client old(run.port);
    ASSERT_TRUE(old.readUntil(kFirstPrompt));
    old.send("Bob\r\nJones\r\nfirst pass\r\n");
    EXPECT_TRUE(old.readUntil("Wrong password.\r\n"));
    old.close();
    Client bob(run.port);
    // This login must come before the listing, which would otherwise show the account as never
    // used.
    ASSERT_TRUE(logIn(bob, "Bob", "Jones", "second pass"));
    EXPECT_TRUE(bob.readUntil("end of report"));
    bob.close();
    auto [listed, list] = shell(account + "list" + game);
    EXPECT_EQ(listed, 0);
    // Searching backwards from position 0 can match only there, so this tests that the list starts
    // with its heading.
    EXPECT_EQ(list.rfind("NAME ", 0), 0u) << list;
    EXPECT_NE(list.find("\nBob Jones "), std::string::npos) << list;
    EXPECT_EQ(list.find("never"), std::string::npos) << list;  // Bob has logged in
    EXPECT_EQ(shell(account + "remove 'Bob Jones'" + game).first, 0);
    Client again(run.port);
    ASSERT_TRUE(again.readUntil(kFirstPrompt));
    again.send("Bob\r\nJones\r\n");
    EXPECT_TRUE(again.readUntil(
        "There is no account for Bob Jones. That name is reserved; please choose another.\r\n" +
        kFirstPrompt))
        << visible(again.received());
    EXPECT_EQ(shell(account + "release 'bob jones'" + game).second,
              "zarnhost: released the name Bob Jones\n");
    // The same connection asks again, so the release has reached a host that had just refused the
    // name.
    again.send("Bob\r\nJones\r\n");
    EXPECT_TRUE(again.readUntil("New password: "));
}

}  // namespace
}  // namespace vex::test
