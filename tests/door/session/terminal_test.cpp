// Terminal output and input: colour sequences, the console copy, collected output, key and line
// reading with their echo, and the carrier, time and idle limits.
#include "door/session/terminal.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/fake_platform.h"

namespace vex {
namespace {

// Drives a Terminal against a fake platform and checks the exact bytes that reach the line and the
// console, and how each read ends. A test first calls remote() or local(), which build the
// terminal, then queues keys up front or from the platform's onWait hook, which runs while a read
// waits. The fake ticker calls onTick on the session, so the session's idle and minute counts move
// as a test advances the ticks. Output is held back until a flush or a key wait, so the tests read
// it through sent(). A lost line, a spent limit or a stop request shows as an empty optional or
// false.
const std::string kEsc = "\x1b";

class TerminalTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    // Declaration order matters here: the platform is built from dir.path(), and term comes last
    // so that it is destroyed before the session and platform it was given.
    test::FakePlatform platform{dir.path()};
    DoorSession session;
    std::unique_ptr<Terminal> term;

    // Thirty minutes is far above the 120-second idle limit, so the minutes don't cut a read short
    // unless a test lowers them.
    void SetUp() override {
        session.minutesLeft = 30;
        session.ticksPerSecond = platform.ticker.ticksPerSecond();
        platform.ticker.install([this] { onTick(session); });
    }
    // The caller's line, with or without a local console beside it.
    void remote(bool ansi = true, bool console = false) {
        session.comPort = 0;
        session.ansi = ansi;
        term = std::make_unique<Terminal>(session, platform, &platform.line,
                                          console ? &platform.console : nullptr);
    }
    void local(bool ansi = true) {
        session.comPort = kLocalPort;
        session.ansi = ansi;
        term = std::make_unique<Terminal>(session, platform, nullptr, &platform.console);
    }
    // Unless this is called, the fake line hangs up once its typed input is used up. Tests that
    // wait past their last key, or go on after it, need it; the ones about a dropped line leave it
    // out.
    void keepLine() { platform.line.hangUpWhenDrained = false; }
    // Flushes first because printed text may still be held in the terminal, then empties the
    // line's record, so each call returns what was sent since the one before. The console's record
    // is not cleared.
    std::string sent() {
        term->flush();
        std::string out = platform.line.output;
        platform.line.output.clear();
        return out;
    }
};

TEST_F(TerminalTest, ColourCodesBecomeTheirAnsiSequences) {
    remote();
    keepLine();
    struct Case {
        unsigned colour;
        std::string sequence;
    };
    // The low three bits pick the ANSI colour, 8 adds "1;" and 16 adds "5;". For example 30 is 16
    // + 8 + 6, which gives "0;1;5;33". The leading 0 resets earlier attributes, so a sequence
    // doesn't depend on the colour before it.
    const Case cases[] = {
        {0, "[0;30m"},    {1, "[0;34m"},    {2, "[0;32m"},      {3, "[0;36m"},
        {4, "[0;31m"},    {5, "[0;35m"},    {6, "[0;33m"},      {7, "[0;37m"},
        {9, "[0;1;34m"},  {12, "[0;1;31m"}, {14, "[0;1;33m"},   {15, "[0;1;37m"},
        {18, "[0;5;32m"}, {20, "[0;5;31m"}, {30, "[0;1;5;33m"}, {31, "[0;1;5;37m"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(term->printText(col(c.colour) + "x"));
        EXPECT_EQ(sent(), kEsc + c.sequence + "x") << c.colour;
        // The same colour was set just above by the embedded code, so this also shows that a
        // repeated colour is sent again and not dropped.
        term->setColour(c.colour);
        EXPECT_EQ(sent(), kEsc + c.sequence) << c.colour;
    }
}

TEST_F(TerminalTest, WithoutAnsiColourCodesVanishAndTheTextIsUnchanged) {
    remote(false);
    keepLine();
    ASSERT_TRUE(term->printText("\r\n" + col(12) + "Red " + col(30) + "alert" + col(7) + "!"));
    term->setColour(14);
    EXPECT_EQ(sent(), "\r\nRed alert!");
}

TEST_F(TerminalTest, MessageEndsAtItsNul) {
    remote();
    keepLine();
    // The length 12 covers the NUL and "hidden" (5 + 1 + 6). Without it the string itself would
    // end at the NUL and the terminal would have nothing to cut.
    ASSERT_TRUE(term->printText(std::string("shown\0hidden", 12)));
    EXPECT_EQ(sent(), "shown");
}

TEST_F(TerminalTest, LocalConsoleGetsTheSameBytesAsTheLine) {
    remote(true, true);
    keepLine();
    ASSERT_TRUE(term->printText(col(2) + "Searching" + col(4) + "\r\n"));
    const std::string expected = kEsc + "[0;32mSearching" + kEsc + "[0;31m\r\n";
    EXPECT_EQ(sent(), expected);
    EXPECT_EQ(platform.console.output, expected);
}

TEST_F(TerminalTest, LocalModeWritesOnlyToTheConsoleAndNeverFails) {
    local();
    // The line's carrier is down, yet printing must succeed: a local session has no line to lose.
    platform.line.carrierOn = false;
    ASSERT_TRUE(term->printText(col(14) + "Hello"));
    ASSERT_TRUE(term->newLine());
    term->flush();
    EXPECT_EQ(platform.console.output, kEsc + "[0;1;33mHello\r\n");
    EXPECT_EQ(platform.line.transmitCalls, 0);

    platform.console.keys = {'q'};
    EXPECT_EQ(term->readKey(), 'Q');
}

TEST_F(TerminalTest, LostCarrierFailsPrintingAndReadingWithoutSendingAnything) {
    remote();
    platform.line.carrierOn = false;
    EXPECT_FALSE(term->printText("anything"));
    EXPECT_FALSE(term->newLine());
    EXPECT_EQ(term->readKey(), std::nullopt);
    EXPECT_EQ(sent(), "");
    // With the carrier already gone, the read has to fail before its first wait.
    EXPECT_EQ(platform.waits, 0);
}

TEST_F(TerminalTest, RefusedWriteCountsAsAHangUp) {
    remote();
    keepLine();
    platform.line.type("y");
    // This succeeds because the prompt is merely collected; the refusal comes to light when
    // readKey sends it.
    ASSERT_TRUE(term->printText("Quit? "));
    platform.line.refuseWrites = true;
    EXPECT_EQ(term->readKey(), std::nullopt);  // the prompt's write fails first
    EXPECT_FALSE(term->printText("more"));
    // The waiting "y" is still there: collected output goes out before input is looked at, and the
    // failed write ends the read.
    EXPECT_EQ(platform.line.input.size(), 1u);
}

// A caller whose program stops reading is waited for while the session's limits allow, and is
// then lost as if hung up; what the line took before stays sent.
TEST_F(TerminalTest, ALineThatStopsTakingOutputIsLostWithinTheSessionsLimits) {
    // With minutes left at the start, the wait ends when they run out, here after 60 seconds.
    // Starting with 0 minutes doesn't end it at once; the idle limit of 120 seconds then applies.
    const struct {
        const char* what;
        uint16_t minutes;
        bool stopAtFirstWait;
        int waits;  // seconds waited for the line
    } cases[] = {
        {"the idle limit", 30, false, 120},
        {"the minutes run out", 1, false, 60},
        {"no minutes were left to run out", 0, false, 120},
        {"the system asks the program to end", 30, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own platform and session, hiding the fixture's, because a lost line,
        // spent minutes or a stop request would carry over into the next case.
        test::FakePlatform p{dir.path()};
        DoorSession s;
        s.minutesLeft = c.minutes;
        s.ticksPerSecond = p.ticker.ticksPerSecond();
        p.ticker.install([&s] { onTick(s); });
        p.line.hangUpWhenDrained = false;
        // The line takes ten bytes of the 14-byte prompt, which leaves "Are you su" sent and the
        // rest waiting.
        p.line.takes = 10;
        if (c.stopAtFirstWait) p.onWait = [&p] { p.stopping = true; };
        Terminal t(s, p, &p.line, nullptr);
        ASSERT_TRUE(t.printText("Are you sure? "));
        EXPECT_EQ(t.readKey(), std::nullopt);
        EXPECT_EQ(p.outputWaits, c.waits);
        EXPECT_EQ(p.line.output, "Are you su");
        EXPECT_FALSE(t.printText("more"));
    }
}

TEST_F(TerminalTest, OutputIsCollectedAndSentBeforeTheKeyWait) {
    remote();
    keepLine();
    std::string printed;
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(term->printText(col(i % 16) + "line of text\r\n"));
        printed += colourSequence(i % 16) + "line of text\r\n";
    }
    EXPECT_EQ(platform.line.transmitCalls, 0);
    std::string atWait;
    // The hook runs inside the key wait, so its snapshot shows what the caller already has on
    // screen at that moment. Typing the key then ends the wait.
    platform.onWait = [&] {
        atWait = platform.line.output;
        platform.line.type("n");
    };
    ASSERT_EQ(term->readKey(), 'N');
    // Fifty rows make 1098 bytes and still leave in one write. The echo of the key isn't counted
    // yet, as it stays collected until sent() flushes it.
    EXPECT_EQ(platform.line.transmitCalls, 1);
    EXPECT_EQ(atWait, printed);
    EXPECT_EQ(sent(), printed + "N\r\n");
}

TEST_F(TerminalTest, LongOutputLeavesInLargeWrites) {
    remote();
    keepLine();
    const std::string row = col(10) + std::string(72, '=') + col(7) + "\r\n";
    for (int i = 0; i < 600; ++i) ASSERT_TRUE(term->printText(row));
    term->flush();
    const std::size_t bytes = platform.line.output.size();
    EXPECT_GT(bytes, 50000u);
    // A row is 90 bytes: 9 for the bright colour, 72 signs, 7 for the plain colour and 2 for the
    // line end. 600 rows make 54000 bytes, so at most 54000 / 4096 + 1 = 14 writes are allowed.
    EXPECT_LE(platform.line.transmitCalls, static_cast<int>(bytes / 4096 + 1));
}

TEST_F(TerminalTest, ReadKeyUpperCasesLettersAndEchoesThemOnALine) {
    remote();
    keepLine();
    platform.line.type("y?7");
    EXPECT_EQ(term->readKey(), 'Y');
    EXPECT_EQ(term->readKey(), '?');
    EXPECT_EQ(term->readKey(), '7');
    EXPECT_EQ(sent(), "Y\r\n?\r\n7\r\n");
}

TEST_F(TerminalTest, AKeysEchoOnTheConsoleLeavesOutControlBytes) {
    remote(true, true);
    keepLine();
    // The line gets the key's byte back in every case, while the console skips bytes below 0x20,
    // 0x7F and those such as 0x85 and 0x9B from the upper control range. 0xE9 is a printable
    // character there and passes. The line end is written either way.
    const struct {
        uint8_t key;
        std::string console;
    } cases[] = {
        {'y', "Y\r\n"}, {'#', "#\r\n"}, {0xE9, "\xE9\r\n"}, {0x0E, "\r\n"}, {0x1B, "\r\n"},
        {0x07, "\r\n"}, {0x00, "\r\n"}, {0x7F, "\r\n"},     {0x9B, "\r\n"}, {0x85, "\r\n"},
    };
    for (const auto& c : cases) {
        platform.line.input.push_back(c.key);
        platform.console.output.clear();
        // This asks whether a key came, not what it was, so the key 0x00 passes as well.
        ASSERT_TRUE(term->readKey()) << int(c.key);
        const uint8_t upper = c.key == 'y' ? 'Y' : c.key;
        EXPECT_EQ(sent(), std::string(1, static_cast<char>(upper)) + "\r\n") << int(c.key);
        EXPECT_EQ(platform.console.output, c.console) << int(c.key);
    }
}

TEST_F(TerminalTest, ReadLineEditing) {
    remote();
    keepLine();
    struct Case {
        std::string keys, line, echo;
    };
    const std::string x35(35, 'x');
    // Some literals are split because a hex escape takes in every hex digit that follows: "\x01c"
    // would be the single byte 0x1c. In the last case the line is full at 35, the backspace brings
    // it to 34, "y" fills it again and "z" is dropped.
    const Case cases[] = {
        {"abc\r", "abc", "abc\r\n"},
        {"\r", "", "\r\n"},
        // Backspace erases on the screen too; at an empty line it does nothing.
        {"\b\bab\bc\r", "ac", "ab\b \bc\r\n"},
        {"5499\b\b\r", "54", "5499\b \b\b \b\r\n"},
        {"a\tb\x1b\x01"
         "c\r",
         "abc", "abc\r\n"},
        {"\x7f"
         "ab\x7f"
         "c\r",
         "ac", "ab\b \bc\r\n"},  // DEL, the erase key of most terminals, erases as backspace
        {"a\x80\xff"
         "b\r",
         "ab", "ab\r\n"},
        {" Mi  Xed \r", " Mi  Xed ", " Mi  Xed \r\n"},
        {x35 + "yz\r", x35, x35 + "\r\n"},  // the 36th key is neither kept nor echoed
        {x35 + "\byz\r", x35.substr(1) + "y", x35 + "\b \by\r\n"},
    };
    for (const Case& c : cases) {
        platform.line.type(c.keys);
        // An empty line is a valid answer and comes back as "", unlike the empty optional of a
        // failed read. Letters keep their case here, unlike in readKey.
        EXPECT_EQ(term->readLine(), c.line) << c.keys;
        EXPECT_EQ(sent(), c.echo) << c.keys;
    }
}

TEST_F(TerminalTest, ReadLineFailsWhenTheLineDropsBeforeEnter) {
    remote();
    platform.line.type("abc");
    // The unfinished "abc" is not returned as an answer, although its echo has gone out.
    EXPECT_EQ(term->readLine(), std::nullopt);
    EXPECT_EQ(sent(), "abc");
}

TEST_F(TerminalTest, PressEnterIgnoresOtherKeysSilently) {
    remote();
    keepLine();
    platform.line.type("x \b\x1b\rz");
    ASSERT_TRUE(term->pressEnter());
    // The prompt is shown in colour 15, and after Enter comes the line end and a return to colour
    // 7. Nothing of "x", the space, backspace or escape is echoed.
    EXPECT_EQ(sent(), kEsc + "[0;1;37m\r\nPress [ENTER] to continue: \r\n" + kEsc + "[0;37m");
    EXPECT_EQ(platform.line.input.size(), 1u);  // the key after Enter is left for later
}

TEST_F(TerminalTest, PressEnterFailsWithTheLine) {
    remote(false);
    platform.line.type("abc");
    EXPECT_FALSE(term->pressEnter());
    // The line end that follows Enter is missing, since Enter never came.
    EXPECT_EQ(sent(), "\r\nPress [ENTER] to continue: ");
}

TEST_F(TerminalTest, IdleLimitIs120SecondsOfTicksPerKeyWait) {
    remote();
    keepLine();
    // One second passes per wait, so the wait count equals the idle seconds.
    platform.onWait = [&] {
        platform.ticker.advanceSeconds(1);
        if (platform.waits == 120) platform.line.type("a");
    };
    // A key that arrives as the 120th second ends still counts: the line is looked at first.
    EXPECT_EQ(term->readKey(), 'A');
    EXPECT_EQ(session.idleSeconds.load(), 120);
    platform.onWait = nullptr;
    platform.waits = 0;
    // The idle count stood at 120 after the first read. Were it not reset, this read would end
    // without any of the 120 waits checked below.
    EXPECT_EQ(term->readKey(), std::nullopt);  // the next wait starts from zero again
    EXPECT_EQ(platform.waits, 120);
}

TEST_F(TerminalTest, NoMinutesLeftFailsTheNextReadAtOnce) {
    remote();
    keepLine();
    platform.line.type("y");
    session.minutesLeft = 0;
    // The minutes are checked before the input, so the waiting "y" is not taken by any of the
    // three reads.
    EXPECT_EQ(term->readKey(), std::nullopt);
    EXPECT_EQ(term->readLine(), std::nullopt);
    EXPECT_FALSE(term->pressEnter());
    EXPECT_EQ(platform.waits, 0);
    EXPECT_EQ(platform.line.input.size(), 1u);
    EXPECT_TRUE(term->printText("output still works"));
}

TEST_F(TerminalTest, TimeRunningOutDuringAWaitEndsOnlyTheNextWait) {
    remote();
    keepLine();
    session.minutesLeft = 1;
    platform.onWait = [&] {
        platform.ticker.advanceSeconds(1);
        // The single minute is gone at second 60, but the key at second 70 still counts: a key
        // wait checks the minutes when it begins. Seventy is also below the idle limit, which
        // could otherwise end the wait.
        if (platform.waits == 70) platform.line.type("k");
    };
    EXPECT_EQ(term->readKey(), 'K');
    EXPECT_EQ(session.minutesLeft.load(), 0);
    platform.line.type("k");
    EXPECT_EQ(term->readKey(), std::nullopt);
}

TEST_F(TerminalTest, LineIsServedBeforeTheLocalKeyboard) {
    remote(false, true);
    keepLine();
    platform.line.type("l");
    platform.console.keys = {'c'};
    EXPECT_EQ(term->readKey(), 'L');
    EXPECT_EQ(term->readKey(), 'C');  // the local keyboard answers in remote mode too
}

TEST_F(TerminalTest, StopRequestEndsTheKeyWaitInEitherMode) {
    for (bool isLocal : {false, true}) {
        isLocal ? local() : remote();
        keepLine();
        platform.waits = 0;
        platform.onWait = [&] { platform.stopping = platform.waits == 3; };
        // Clears the request left by the pass before; the hook can't do it, as it runs only once a
        // wait has begun.
        platform.stopping = false;
        EXPECT_EQ(term->readKey(), std::nullopt);
        EXPECT_EQ(platform.waits, 3);
    }
}

// What comes for the caller while he waits is looked for once a tick at most, however often
// the wait wakes.
TEST_F(TerminalTest, AWaitLooksAtMostOnceATick) {
    struct Case {
        int ticksPerWake;
        int looks;  // in the 10 waits before the key
    };
    // With no ticks passing, ten wakes share one look. With three ticks per wake there are still
    // ten looks, not thirty: a look needs a new tick value, and skipped ticks are not made up for.
    const Case cases[] = {{0, 1}, {1, 10}, {3, 10}};
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.ticksPerWake);
        remote();
        keepLine();
        int looks = 0;
        term->whileWaiting([&looks] { ++looks; });
        platform.waits = 0;
        platform.onWait = [&] {
            platform.ticker.advance(tc.ticksPerWake);
            if (platform.waits == 10) platform.line.type("k");
        };
        session.ticks = 1;
        EXPECT_EQ(term->readKey(), 'K');
        EXPECT_EQ(looks, tc.looks);
    }
}

// Lines shown while the caller waits stand below his line, which is shown again as it stood:
// its colours from where it began, and what he has typed of his answer.
TEST_F(TerminalTest, InterjectedLinesShowTheCallersLineAgain) {
    struct Case {
        bool ansi;
        std::string typed;  // before the lines come
        std::string again;  // the line shown again
    };
    // In the second case "12" loses its 2, gains a 3 and then loses both, so nothing typed is
    // shown again. "Earlier text" must not come back either, as it ended with its own line end.
    const Case cases[] = {
        {true, "12", kEsc + "[0;36mHow many? " + kEsc + "[0;1;37m12"},
        {true, "12\b3\b\b", kEsc + "[0;36mHow many? " + kEsc + "[0;1;37m"},
        {false, "7", "How many? 7"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.typed);
        remote(tc.ansi);
        keepLine();
        term->printText(col(2) + "Earlier text\r\n" + col(3) + "How many? " + col(15));
        platform.line.type(tc.typed);
        bool shown = false;
        // The hook may be called more than once, so the flag keeps the lines from being
        // interjected again. It then types Enter, which lets readLine finish.
        term->whileWaiting([&] {
            if (shown) return;
            shown = true;
            term->interject(col(11) + "One" + "\r\n" + col(12) + "Two");
            platform.line.type("\r");
        });
        sent();
        ASSERT_TRUE(term->readLine());
        const std::string lines =
            tc.ansi ? kEsc + "[0;1;36mOne\r\n" + kEsc + "[0;1;31mTwo" : "One\r\nTwo";
        // Only the end is compared because the echo of the typed keys comes first. interject puts
        // a line end before and after its text, and the last line end is the echo of Enter.
        EXPECT_TRUE(sent().ends_with("\r\n" + lines + "\r\n" + tc.again + "\r\n"));
    }
}

}  // namespace
}  // namespace vex
