// The command loop: the prompt, the help list, Enter, unknown keys, quitting, and the ends of a
// session at the prompt.
#include <gtest/gtest.h>

#include "common/file_names.h"
#include "door/commands/login.h"
#include "tests/support/door_fixture.h"
#include "tests/support/session_checks.h"
#include "tests/support/settled_universe.h"

namespace vex {
namespace {

using test::c;
using test::contains;

// Enters commandLoop directly for one fixture player, without start-up or login, and checks the
// bytes sent to the caller, the exit code and the score file. A test may first change the universe
// or the scripted line; Loop::run then saves the universe, opens the door, makes player 7 the
// caller, queues the keys and reports how the loop ended as an exit code. hangUpWhenDrained
// decides what follows the last key: left as it is, the caller hangs up; set to false, he stays
// silent until the idle limit.
const std::string kPrompt = c(7) + "\r\nCommand? (?=Help): " + c(15);

// The loop entered for player 7, "Ace", in sector 20.
struct Loop {
    test::DoorFixture f;
    test::Universe u = test::settledUniverse(0x0305);
    // Adds the player at the first call and returns the same record afterwards, so a test can
    // change him before run(). The size check relies on the settled universe filling records 0 to
    // 6, which puts Ace at index 7, the number run() gives to playAs.
    PlayerRecord& ace() {
        if (u.players.size() == 7) u.players.push_back(test::makePlayer("Jane Doe", "Ace", 20));
        return u.players[7];
    }
    int run(const std::string& keys) {
        // Has to come before the save: a test that never touched the player would otherwise write
        // a file without record 7.
        ace();
        u.save(f.dir);
        f.open();
        f.playAs(7);
        f.type(keys);
        return test::exitCodeOf([&] { commandLoop(*f.door); });
    }
    // Taking the output also empties it, so a test with several checks keeps a copy.
    std::string output() { return f.takeOutput(); }
};

TEST(CommandLoop, TheHelpListNamesEveryCommandInOrder) {
    Loop l;
    l.f.platform.line.hangUpWhenDrained = false;
    // No key follows the "?", so the silent caller runs into the idle limit and the code is
    // kSession. The second prompt in the expected text shows that the loop asked again first.
    EXPECT_EQ(l.run("?"), exitcode::kSession);
    EXPECT_TRUE(contains(l.output(), kPrompt + "?\r\n" + c(10) +
                                         "\r\nA - Attack another player"
                                         "\r\nC - Activate computer"
                                         "\r\nD - Drop or take mines"
                                         "\r\nF - Drop or take fighters"
                                         "\r\nI - Player information"
                                         "\r\nL - Land on a planet/asteroid"
                                         "\r\nM - Move to an adjacent sector"
                                         "\r\nN - Do nothing"
                                         "\r\nO - Buy an asteroid"
                                         "\r\nP - Port at a space port and trade"
                                         "\r\nQ - Quit back to the BBS"
                                         "\r\nS - Scan adjacent sectors"
                                         "\r\n* - Change your name"
                                         "\r\n# - Sell your asteriod to the Federation"
                                         "\r\n! - Get credits from ports/planets"
                                         "\r\n= - Purchase a defense drone"
                                         "\r\n$ - Buy a port and/or sector\r\n" +
                                         kPrompt));
}

TEST(CommandLoop, AnUnknownKeyIsABadCommand) {
    for (const char* key : {"X", "z", "9", " "}) {
        Loop l;
        l.f.platform.line.hangUpWhenDrained = false;
        EXPECT_EQ(l.run(key), exitcode::kSession);
        // Keys are echoed in upper case: "z" comes back as "Z", while "9" and the blank pass
        // through toupper unchanged.
        std::string upper(1, static_cast<char>(std::toupper(key[0])));
        EXPECT_TRUE(contains(
            l.output(), kPrompt + upper + "\r\n" + c(19) + "\r\n*** BAD COMMAND ***" + kPrompt))
            << key;
    }
}

TEST(CommandLoop, QuittingNeedsAYes) {
    Loop l;
    l.f.platform.line.hangUpWhenDrained = false;
    // Two rounds: "qN" asks and is declined, so the prompt returns; "Qy" asks again and ends the
    // session. The small q and y show that command and answer work in either case.
    EXPECT_EQ(l.run("qNQy"), exitcode::kNormal);
    const std::string out = l.output();
    EXPECT_TRUE(contains(out, kPrompt + "Q\r\n" + c(14) + "Are you sure? N\r\n"));
    EXPECT_TRUE(contains(out, kPrompt + "Q\r\n" + c(14) + "Are you sure? Y\r\n" + c(18) +
                                  "\r\nRanking players...\r\n" + c(12) +
                                  "\r\nVexmoor player ranking"));
    EXPECT_TRUE(out.ends_with("Ace\r\n" + c(7)));
    EXPECT_TRUE(contains(l.f.dir.read(kScoreFile), "\r\n   13        Ace\r\n"));
}

// SCORES.DAT gets the whole ranking whatever becomes of the caller's line after the Y.
TEST(CommandLoop, TheRankingAtTheEndIsWrittenWholeWhateverBecomesOfTheLine) {
    Loop held;
    held.f.platform.line.hangUpWhenDrained = false;
    // This undisturbed session supplies the reference that both disturbed ones must match byte for
    // byte, so the test stops here if it fails.
    ASSERT_EQ(held.run("QY"), exitcode::kNormal);
    const std::string ranking = held.f.dir.read(kScoreFile);
    ASSERT_TRUE(contains(ranking, "        Ace\r\n"));

    enum class Line { HungUpAfterY, StuckTillTheMinutesRunOut };
    for (Line line : {Line::HungUpAfterY, Line::StuckTillTheMinutesRunOut}) {
        SCOPED_TRACE(static_cast<int>(line));
        Loop l;
        l.f.platform.line.hangUpWhenDrained = line == Line::HungUpAfterY;
        // Called as each key is read, so the line gets stuck exactly at the Y: after the question
        // is answered and before the ranking goes out.
        l.f.platform.line.onReceive = [&l, line](uint8_t key) {
            if (key != 'Y' || line != Line::StuckTillTheMinutesRunOut) return;
            l.f.platform.line.takes = 0;  // the caller's program stops reading
            // One minute is left, which limits how long the door can wait for a caller who takes
            // no more output.
            l.f.door->session.minutesLeft = 1;
        };
        // Once the Y is read the session counts as ended normally, whatever the line does next. A
        // line lost before the answer gives kSession instead.
        EXPECT_EQ(l.run("QY"), exitcode::kNormal);
        EXPECT_EQ(l.f.dir.read(kScoreFile), ranking);
        if (line == Line::StuckTillTheMinutesRunOut) {
            EXPECT_LE(l.f.platform.outputWaits, 60);
        }
    }
}

TEST(CommandLoop, EnterAndThePlayerSheetGoBackToTheLoopTop) {
    Loop l;
    l.f.platform.line.hangUpWhenDrained = false;
    // The first Enter answers the prompt, the second leaves the player sheet.
    EXPECT_EQ(l.run("\rI\r"), exitcode::kSession);
    EXPECT_TRUE(l.f.door->caller.beenHere.test(20));
    // The caller never moved, so sector 20 is the one mark, however often the loop passes its top.
    EXPECT_EQ(l.f.door->caller.beenHere.count(), 1u);
    const std::string out = l.output();
    EXPECT_TRUE(contains(out, kPrompt + "\r\r\n"));
    EXPECT_TRUE(
        contains(out, kPrompt + "I\r\n\r\n" + c(3) + "Player information for " + c(15) + "Ace"));
    EXPECT_TRUE(contains(out, "Press [ENTER] to continue: \r\n" + c(7)));
}

TEST(CommandLoop, AShipDestroyedDuringTheLastCommandEndsTheSession) {
    Loop l;
    // Sector 0 marks a destroyed ship. No key is queued, so the loop has to notice it before it
    // reads a command.
    l.ace().sector = 0;
    l.f.platform.line.hangUpWhenDrained = false;
    EXPECT_EQ(l.run(""), exitcode::kNormal);
    EXPECT_TRUE(l.output().starts_with(c(12) + "\r\nYOU'VE JUST BEEN KILLED!" + c(20) +
                                       "\r\nYou can't play again until tomorrow. Sorry!" + c(18) +
                                       "\r\nRanking players...\r\n"));
}

TEST(CommandLoop, NoTurnsLeftEndsTheSessionAtThePrompt) {
    Loop l;
    l.ace().turns = 0;
    l.f.platform.line.hangUpWhenDrained = false;
    EXPECT_EQ(l.run(""), exitcode::kNormal);
    const std::string out = l.output();
    EXPECT_TRUE(contains(
        out, c(20) + "\r\nYou don't have any turns left!" + c(18) + "\r\nRanking players...\r\n"));
    // The turns are checked before the prompt is shown, so a caller without any is not asked for a
    // command.
    EXPECT_FALSE(contains(out, "Command?"));
}

TEST(CommandLoop, ALostLineOrTheIdleLimitAtThePromptEndWithCode4) {
    {
        Loop l;  // the caller hangs up
        EXPECT_EQ(l.run(""), exitcode::kSession);
    }
    {
        Loop l;  // the caller stays but types nothing
        l.f.platform.line.hangUpWhenDrained = false;
        EXPECT_EQ(l.run(""), exitcode::kSession);
        // A silent caller gets at least 120 waits before the idle limit ends his session.
        EXPECT_GE(l.f.platform.waits, 120);
    }
    {
        Loop l;  // the line is lost at the quit question
        EXPECT_EQ(l.run("Q"), exitcode::kSession);
        // Without a Y nothing is ranked, so no score file may appear.
        EXPECT_FALSE(l.f.dir.exists(kScoreFile));
    }
}

}  // namespace
}  // namespace vex
