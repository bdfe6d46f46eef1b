// The door's line as a BBS hands it over, on pipes and on a pseudo-terminal: screens leave in
// large writes, keys arrive as typed, a hang-up during a key wait ends the program at once, and
// the terminal gets its own settings back on every way out. Driven through door_probe, which
// runs the door's real start-up and terminal followed by a short fixed session.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>

#include "common/file_names.h"
#include "tests/support/child_process.h"
#include "tests/support/fake_platform.h"

namespace vex {
namespace {

using test::ChildProcess;

const std::string kEsc = "\x1b";
const std::string kPrompt = kEsc + "[0;1;37m\r\nPress [ENTER] to continue: ";

struct ProbeRun {
    test::TempDir dir;
    std::unique_ptr<ChildProcess> probe;

    void start(ChildProcess::Line line = ChildProcess::Line::Pipes, int comPort = 1) {
        dir.write(kDropFile, test::dropFileText("Ann", "Lee", comPort, 1, 30));
        probe = std::make_unique<ChildProcess>(
            ChildProcess::Options{VEX_BIN_DIR "/door_probe", dir.path(), line});
        ASSERT_TRUE(probe->started());
    }
    // Waits for the first key prompt; the output up to it.
    std::string atFirstPrompt() {
        const std::string& out = probe->readUntil("continue: ");
        EXPECT_TRUE(out.ends_with(kPrompt));
        return out;
    }
    // What arrives after the first n bytes, up to marker.
    std::string nextUntil(std::size_t from, std::string_view marker) {
        return probe->readUntil(marker).substr(from);
    }
};

TEST(CallerLine, ScreensLeaveInLargeWritesAndKeysArriveAsTyped) {
    ProbeRun r;
    r.start();
    const std::string first = r.atFirstPrompt();
    EXPECT_LT(first.size(), 4096u);
    EXPECT_EQ(r.probe->chunks().size(), 1u);  // banner and first screen: one write
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 46);

    r.probe->send("\r\n");  // Enter as a telnet client sends it
    const std::size_t chunksBefore = r.probe->chunks().size();
    const std::string second = r.nextUntil(first.size(), "Name? ");
    EXPECT_TRUE(second.starts_with("\r\n" + kEsc + "[0;37m" + kEsc));
    EXPECT_GT(second.size(), 40000u);
    EXPECT_LE(r.probe->chunks().size() - chunksBefore, second.size() / 4096 + 1);

    // The LF after Enter was folded away above; here CR NUL ends the line and leaves nothing.
    r.probe->send(std::string("Ab\bc\x01\r\0", 7));
    const std::size_t upToName = first.size() + second.size();
    EXPECT_EQ(r.nextUntil(upToName, "Key? "), "Ab\b \bc\r\n" + kEsc + "[0;1;37m[Ac]\r\nKey? ");
    r.probe->send("q");
    r.probe->readToEnd();
    EXPECT_EQ(r.probe->wait(), 0);
    EXPECT_TRUE(r.probe->output().ends_with("[Ac]\r\nKey? Q\r\nBye\r\n"));
}

TEST(CallerLine, HangUpDuringAKeyWaitEndsTheProgramAtOnce) {
    // The benchmark measures the release build against 100 ms; this bound leaves room for the
    // sanitizers and a busy machine, and still tells an immediate end from a wait for the idle
    // limit or the next poll of a slow loop.
    struct Case {
        const char* what;
        int sig;  // 0: the line is closed
        ChildProcess::Line line = ChildProcess::Line::Pipes;
    };
    const Case cases[] = {
        {"SIGHUP", SIGHUP},
        {"SIGTERM", SIGTERM},
        {"SIGINT", SIGINT},
        {"line closed", 0},
        {"terminal closed", 0, ChildProcess::Line::Terminal},
    };
    for (const Case& c : cases) {
        if (c.line != ChildProcess::Line::Pipes && !ChildProcess::pseudoTerminalsAvailable()) {
            continue;
        }
        ProbeRun r;
        r.start(c.line);
        const std::string first = r.atFirstPrompt();
        const auto at = std::chrono::steady_clock::now();
        c.sig ? r.probe->signal(c.sig) : r.probe->hangUp();
        EXPECT_EQ(r.probe->wait(5000), 4) << c.what;
        using Ms = std::chrono::duration<double, std::milli>;
        EXPECT_LT(Ms(r.probe->endedAt() - at).count(), 1000) << c.what;
        EXPECT_EQ(r.probe->readToEnd(), first) << c.what;  // nothing more was sent
    }
}

TEST(CallerLine, PseudoTerminalLineIsRawForTheSessionAndRestoredOnEveryEnd) {
    if (!ChildProcess::pseudoTerminalsAvailable()) GTEST_SKIP() << "no pseudo-terminals here";
    struct Case {
        const char* what;
        int sig;      // -1: the session is played to its end
        int comPort;  // 0: local mode, the terminal as the console
        int code;
    };
    const Case cases[] = {
        {"normal end", -1, 1, 0},
        {"SIGTERM", SIGTERM, 1, 4},
        {"SIGHUP", SIGHUP, 1, 4},
        {"local mode SIGTERM", SIGTERM, 0, 4},
        {"local mode SIGQUIT", SIGQUIT, 0, 128 + SIGQUIT},
        {"local mode SIGABRT", SIGABRT, 0, 128 + SIGABRT},
    };
    for (const Case& c : cases) {
        ProbeRun r;
        r.start(ChildProcess::Line::Terminal, c.comPort);
        const std::string first = r.atFirstPrompt();
        // The terminal is the caller's line (and the controlling terminal): no second copy.
        EXPECT_EQ(first.find("VEXMOOR"), first.rfind("VEXMOOR")) << c.what;
        auto during = r.probe->terminalSettings();
        ASSERT_TRUE(during) << c.what;
        EXPECT_EQ(during->c_lflag & (ICANON | ECHO), 0u) << c.what;
        if (c.sig == -1) {
            r.probe->send("\r");
            r.probe->readUntil("Name? ");
            r.probe->send("x\r");
            r.probe->readUntil("Key? ");
            r.probe->send("k");
        } else {
            r.probe->signal(c.sig);
        }
        EXPECT_EQ(r.probe->wait(5000), c.code) << c.what;
        auto after = r.probe->terminalSettings();
        const auto& before = r.probe->initialTerminalSettings();
        ASSERT_TRUE(after && before) << c.what;
        EXPECT_EQ(after->c_lflag, before->c_lflag) << c.what;
        EXPECT_EQ(after->c_iflag, before->c_iflag) << c.what;
        EXPECT_EQ(after->c_oflag, before->c_oflag) << c.what;
    }
}

TEST(CallerLine, LocalKeyboardKeysArriveAsAPcKeyboardReportsThem) {
    if (!ChildProcess::pseudoTerminalsAvailable()) GTEST_SKIP() << "no pseudo-terminals here";
    ProbeRun r;
    r.start(ChildProcess::Line::Terminal, 0);
    const std::string first = r.atFirstPrompt();
    r.probe->send("\r");
    const std::size_t upToName = first.size() + r.nextUntil(first.size(), "Name? ").size();
    // The terminal's erase key, an arrow key and Enter.
    r.probe->send(
        "ab\x7f"
        "c\x1b[A\r");
    EXPECT_EQ(r.nextUntil(upToName, "Key? "), "ab\b \bc\r\n" + kEsc + "[0;1;37m[ac]\r\nKey? ");
    r.probe->send("y");
    r.probe->readToEnd();
    EXPECT_EQ(r.probe->wait(), 0);
    EXPECT_TRUE(r.probe->output().ends_with("Key? Y\r\nBye\r\n"));
}

TEST(CallerLine, ControllingTerminalBesideTheLineIsTheLocalConsole) {
    if (!ChildProcess::pseudoTerminalsAvailable()) GTEST_SKIP() << "no pseudo-terminals here";
    ProbeRun r;
    r.start(ChildProcess::Line::PipesAndConsole);
    const std::string first = r.atFirstPrompt();
    EXPECT_TRUE(r.probe->readConsoleUntil("continue: ") == first);  // the operator sees it all
    r.probe->sendConsole("\r");  // the operator's Enter answers the caller's prompt
    r.probe->readUntil("Name? ");
    r.probe->send("Ann\r");
    r.probe->readUntil("Key? ");
    r.probe->sendConsole("z");
    r.probe->readToEnd();
    EXPECT_EQ(r.probe->wait(), 0);
    EXPECT_TRUE(r.probe->output().ends_with("[Ann]\r\nKey? Z\r\nBye\r\n"));
    EXPECT_TRUE(r.probe->readConsoleUntil("Bye\r\n") == r.probe->output());
    auto after = r.probe->terminalSettings();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->c_lflag, r.probe->initialTerminalSettings()->c_lflag);
}

}  // namespace
}  // namespace vex
