// zarnhost --shared end to end: several callers, by the real telnet client and by raw sockets,
// playing one game at once through the real host and the real door, the waiting line once every
// node is taken, one ship on one node, and the game's own refusal passed on.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/date_word.h"
#include "door/commands/login.h"
#include "door/platform/platform_posix.h"
#include "door/session/startup.h"
#include "tests/support/bbs_nodes.h"
#include "tests/support/door_fixture.h"
#include "tests/support/host_run.h"
#include "tests/support/settled_universe.h"

namespace vex::test {
namespace {

using namespace std::chrono_literals;

const std::string kTelnet = "/usr/bin/telnet";
const std::string kPrompt = "Command? (?=Help): ";

// A game of today with Ann Smith and Bob Jones in sector 20 (which leads to 19, 21 and 30).
struct SharedGame {
    TempDir dir;
    SharedGame() {
        const ClockReading now = SystemClock().now();
        Universe u = settledUniverse(dateWord(now.month, now.day));
        for (const char* name : {"Ann Smith", "Bob Jones"})
            u.players.push_back(makePlayer(name, name, 20));
        u.save(dir);
    }
    uint16_t sectorOf(const std::string& realName) const {
        for (const PlayerRecord& p : loadPlayers(dir))
            if (p.realName.text() == realName) return p.sector;
        return 0;
    }
};

// Keys that take a player the game knows past the login (with or without the aliens'
// warning) to the command prompt: they end with a bad command, whose answer comes just before
// the prompt that is left.
const std::string kToPrompt = "\r\rX";
const std::string kBadCommand = "*** BAD COMMAND ***";

bool toPrompt(Client& c) {
    std::size_t from = c.received().size();
    c.send(kToPrompt);
    return c.readUntil(kBadCommand, 20s, from) &&
           c.readUntil(kPrompt, 20s, c.received().find(kBadCommand, from));
}

bool toPrompt(PtyProcess& telnet) {
    std::size_t from = telnet.output().size();
    telnet.type(kToPrompt);
    return telnet.waitFor(kBadCommand, from) &&
           telnet.waitFor(kPrompt, telnet.output().find(kBadCommand, from));
}

// The caller's keys and the game's whole answer, up to the next prompt.
std::string command(Client& c, const std::string& keys) {
    std::size_t from = c.received().size();
    c.send(keys);
    EXPECT_TRUE(c.readUntil(kPrompt, 20s, from)) << visible(c.received().substr(from));
    return c.received().substr(from);
}

std::string command(PtyProcess& telnet, const std::string& keys) {
    std::size_t from = telnet.output().size();
    telnet.type(keys);
    EXPECT_TRUE(telnet.waitFor(kPrompt, from)) << visible(telnet.output().substr(from));
    return telnet.output().substr(from);
}

TEST(ZarnhostShared, CallersPlayTogetherAndTheLineWaitsForAFreeNode) {
    SharedGame g;
    HostRun run(kZarn, {"--shared", "--callers", "2"}, &g.dir);
    ASSERT_NE(run.port, 0) << run.host->log();
    EXPECT_TRUE(run.logged(", shared by up to 2 callers at once\n"));

    // Ann by the telnet client, Bob by a raw socket: both at the command prompt at once.
    PtyProcess ann(kTelnet, {"127.0.0.1", std::to_string(run.port)}, g.dir.path());
    ASSERT_TRUE(ann.waitFor(kFirstPrompt)) << ann.output();
    ann.type("Ann\rSmith\r");
    ASSERT_TRUE(ann.waitFor("New password: ")) << ann.output();
    ann.type(kPassword + "\r" + kPassword + "\r");
    ASSERT_TRUE(ann.waitFor("Do you want colour (Y/N)? ")) << ann.output();
    ann.type("n");
    ASSERT_TRUE(ann.waitFor(bannerText())) << visible(ann.output());
    ASSERT_TRUE(toPrompt(ann)) << visible(ann.output());
    Client bob(run.port);
    ASSERT_TRUE(logIn(bob, "Bob", "Jones"));
    ASSERT_TRUE(toPrompt(bob)) << visible(bob.received());
    EXPECT_NE(bob.received().find("Other ships:\r\n   Ann Smith: "), std::string::npos)
        << visible(bob.received());

    // Both nodes are taken: a third caller waits in line.
    Client cy(run.port);
    ASSERT_TRUE(logIn(cy, "Cy", "Young"));
    ASSERT_TRUE(cy.readUntil("press Q to leave the line.\r\n")) << visible(cy.received());
    EXPECT_EQ(afterLogin(cy),
              "\r\nAll 2 game nodes are in use right now. You are next. The game starts when it "
              "is\r\nyour turn; press Q to leave the line.\r\n");

    // Ann's account a second time, past the caller in line: her ship is in play, so the host
    // sends this caller away once the password is right, before the colour question, in the
    // game's own words, and leaves her session alone.
    Client again(run.port);
    ASSERT_TRUE(again.readUntil(kFirstPrompt));
    again.send("ann\r\nSMITH\r\n" + kPassword + "\r\n");
    EXPECT_TRUE(again.readToEnd());
    const std::string& told = again.received();
    EXPECT_EQ(told.substr(told.find("Password: ")),
              "Password: \r\n\r\n" + std::string(kShipInPlayText))
        << visible(told);
    EXPECT_TRUE(run.logged("closed: the caller's ship is in play on another node\n"));
    EXPECT_EQ(run.count("game started, process "), 2u) << run.host->log();

    // Each sees what the other does between his own commands: Bob moves on, and Ann's next
    // look finds him gone; she follows, finds him there, and he sees her come.
    EXPECT_NE(command(ann, "\r").find("Bob Jones: "), std::string::npos) << visible(ann.output());
    bob.send("M");
    ASSERT_TRUE(bob.readUntil("Move to what sector? ")) << visible(bob.received());
    command(bob, "21\r");
    const std::string look = command(ann, "\r");
    EXPECT_NE(look.find("Sector:  20"), std::string::npos) << visible(look);
    EXPECT_EQ(look.find("Bob Jones: "), std::string::npos) << visible(look);
    std::size_t asked = ann.output().size();
    ann.type("M");
    ASSERT_TRUE(ann.waitFor("Move to what sector? ", asked)) << visible(ann.output());
    EXPECT_NE(command(ann, "21\r").find("Bob Jones: "), std::string::npos) << visible(ann.output());
    EXPECT_NE(command(bob, "\r").find("Other ships:\r\n   Ann Smith: "), std::string::npos)
        << visible(bob.received());

    // Bob quits: his node goes to the caller in line.
    bob.send("QY");
    EXPECT_TRUE(bob.readToEnd());
    EXPECT_TRUE(cy.readUntil(bannerText())) << visible(cy.received());
    EXPECT_TRUE(run.logged("caller Cy Young, no colour"));
    cy.close();
    ann.type("QY");
    EXPECT_NE(ann.wait(), -1) << visible(ann.output());
    EXPECT_TRUE(run.noDoorLeft());
    EXPECT_EQ(g.sectorOf("Ann Smith"), 21);
    EXPECT_EQ(g.sectorOf("Bob Jones"), 21);
}

TEST(ZarnhostShared, EachDoorIsStartedSharedOnANodeOfItsOwn) {
    // --no-talk is the doors' to keep.
    for (bool talk : {true, false}) {
        SCOPED_TRACE(talk ? "talk" : "no talk");
        std::vector<std::string> args = {"--shared", "--callers", "3"};
        if (!talk) args.push_back("--no-talk");
        HostRun run(kReportDoor, args);
        ASSERT_NE(run.port, 0) << run.host->log();
        const std::string nodes =
            std::filesystem::canonical(run.gamePath()).string() + "/ZARNHOST.NOD/NODE";
        const std::string options = talk ? "--shared " : "--shared --no-talk ";
        Client ann(run.port), bob(run.port);
        ASSERT_TRUE(logIn(ann));
        ASSERT_TRUE(ann.readUntil("end of report\r\n")) << visible(ann.received());
        ASSERT_TRUE(logIn(bob, "Bob", "Jones"));
        ASSERT_TRUE(bob.readUntil("end of report\r\n")) << visible(bob.received());
        EXPECT_NE(ann.received().find("arguments: " + options + nodes + "1/DORINFO1.DEF\r\n"),
                  std::string::npos)
            << visible(ann.received());
        EXPECT_EQ(dropFileIn(ann.received()), dropFileOf("Ann", "Smith"));
        EXPECT_NE(bob.received().find("arguments: " + options + nodes + "2/DORINFO1.DEF\r\n"),
                  std::string::npos)
            << visible(bob.received());
        EXPECT_EQ(dropFileIn(bob.received()), dropFileOf("Bob", "Jones"));
    }
}

TEST(ZarnhostShared, TheGamesOwnRefusalEndsOnlyThatCall) {
    SharedGame g;
    // A BBS node plays the game alone, as a door without --shared does.
    BbsNodes bbs(g.dir.path());
    ChildProcess& alone = bbs.call("Bob", "Jones", false);
    alone.send("\r\rX");
    alone.readUntil(kPrompt, 20000);
    ASSERT_NE(alone.output().find(kPrompt), std::string::npos) << visible(alone.output());

    HostRun run(kZarn, {"--shared"}, &g.dir);
    ASSERT_NE(run.port, 0) << run.host->log();
    Client ann(run.port);
    ASSERT_TRUE(logIn(ann));
    EXPECT_TRUE(ann.readToEnd());
    EXPECT_EQ(afterLogin(ann), bannerText() + kGameBusyText);
    EXPECT_TRUE(run.logged("closed: the game turned the caller away, game exit code 5\n"))
        << run.host->log();

    // Once the node has let the game go, the host's callers play.
    alone.send("QY");
    alone.readToEnd(20000);
    EXPECT_EQ(alone.wait(5000), exitcode::kNormal);
    Client again(run.port);
    ASSERT_TRUE(logIn(again));
    EXPECT_TRUE(toPrompt(again)) << visible(again.received());
    again.close();
    EXPECT_TRUE(run.noDoorLeft());
}

}  // namespace
}  // namespace vex::test
