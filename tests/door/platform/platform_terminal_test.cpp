// The caller's line and the local console on real descriptors: Enter folding, the carrier at the
// end of input and on a refused write, the console's key codes, and raw mode on a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>

#include "door/platform/platform_posix.h"

namespace vex {
namespace {

// A pipe whose ends close with the test.
struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(::pipe(fds), 0); }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    int readEnd() const { return fds[0]; }
    int writeEnd() const { return fds[1]; }
    void put(std::string_view bytes) const {
        ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void closeRead() {
        if (fds[0] >= 0) ::close(fds[0]);
        fds[0] = -1;
    }
    void closeWrite() {
        if (fds[1] >= 0) ::close(fds[1]);
        fds[1] = -1;
    }
};

std::string receiveAll(StdioLine& line) {
    std::string got;
    while (line.inputAvailable()) got.push_back(static_cast<char>(line.receive()));
    return got;
}

std::string keysOf(TerminalConsole& console) {
    std::string got;
    while (console.keyWaiting()) got.push_back(static_cast<char>(console.readKey()));
    return got;
}

TEST(StdioLine, EnterArrivesAsOneCarriageReturnAndOtherBytesPassUnchanged) {
    Pipe in, out;
    StdioLine line(in.readEnd(), out.writeEnd());
    in.put(std::string("a\r\nb\r\0c\r\rd\ne\0\xff\x1b[A", 17));
    EXPECT_EQ(receiveAll(line), std::string("a\rb\rc\r\rd\ne\0\xff\x1b[A", 15));

    in.put("x\r");  // a line end split over two reads is still one Enter
    EXPECT_EQ(receiveAll(line), "x\r");
    in.put("\ny");
    EXPECT_EQ(receiveAll(line), "y");
}

TEST(StdioLine, CarrierLastsUntilEveryReceivedByteIsRead) {
    Pipe in, out;
    StdioLine line(in.readEnd(), out.writeEnd());
    EXPECT_TRUE(line.initialise());
    EXPECT_TRUE(line.carrier());
    EXPECT_FALSE(line.inputAvailable());
    in.put("q\r\n");
    in.closeWrite();
    EXPECT_TRUE(line.carrier());
    EXPECT_EQ(line.receive(), 'q');
    EXPECT_TRUE(line.carrier());
    EXPECT_EQ(line.receive(), '\r');
    EXPECT_FALSE(line.carrier());  // the folded line feed leaves nothing behind
    EXPECT_FALSE(line.inputAvailable());
}

std::span<const uint8_t> bytesOf(const std::string& s) {
    return std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// Reads what is waiting at a far end without blocking.
std::size_t drain(int fd) {
    std::size_t got = 0;
    char buf[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0) return got;
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return got;
        got += static_cast<std::size_t>(n);
    }
}

// The descriptors a BBS hands over as the caller's line, and the far end the caller reads.
struct LineEnds {
    int near = -1, far = -1;
    ~LineEnds() {
        if (near >= 0) ::close(near);
        if (far >= 0) ::close(far);
    }
};

enum class LineKind { Pipe, PseudoTerminal, Socket };

void openLine(LineKind kind, LineEnds& e) {
    int fds[2] = {-1, -1};
    switch (kind) {
        case LineKind::Pipe:
            ASSERT_EQ(::pipe(fds), 0);
            e.far = fds[0];
            e.near = fds[1];
            break;
        case LineKind::PseudoTerminal:
            e.far = posix_openpt(O_RDWR | O_NOCTTY);
            ASSERT_GE(e.far, 0);
            ASSERT_EQ(grantpt(e.far), 0);
            ASSERT_EQ(unlockpt(e.far), 0);
            e.near = ::open(ptsname(e.far), O_RDWR | O_NOCTTY);
            ASSERT_GE(e.near, 0);
            break;
        case LineKind::Socket:
            ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
            e.far = fds[0];
            e.near = fds[1];
            break;
    }
}

// A caller whose program stops reading: writes to the line never block, the descriptor the BBS
// shares keeps its mode, the line takes more once the caller reads again, and a caller who has
// gone is a lost carrier.
TEST(StdioLine, AFarEndThatStopsReadingNeverBlocksAWrite) {
    signal(SIGPIPE, SIG_IGN);
    alarm(60);  // a write that blocks ends this test program rather than hanging it
    for (LineKind kind : {LineKind::Pipe, LineKind::PseudoTerminal, LineKind::Socket}) {
        SCOPED_TRACE(static_cast<int>(kind));
        Pipe in;
        LineEnds e;
        openLine(kind, e);
        const int modeBefore = fcntl(e.near, F_GETFL);
        StdioLine line(in.readEnd(), e.near);
        const std::string chunk(65536, 'x');
        std::size_t sent = 0;
        long n = 0;
        for (int round = 0; round < 1000 && (n = line.transmit(bytesOf(chunk))) > 0; ++round)
            sent += static_cast<std::size_t>(n);
        EXPECT_EQ(n, 0);
        EXPECT_GT(sent, 0u);
        EXPECT_EQ(fcntl(e.near, F_GETFL), modeBefore);
        EXPECT_EQ(drain(e.far), sent);
        EXPECT_GT(line.transmit(bytesOf(chunk)), 0);
        EXPECT_TRUE(line.carrier());
        ::close(e.far);
        e.far = -1;
        for (int round = 0; round < 1000 && (n = line.transmit(bytesOf(chunk))) >= 0; ++round) {
        }
        EXPECT_EQ(n, -1);
        EXPECT_FALSE(line.carrier());
    }
    alarm(0);
}

// The operator's screen is waited for a short while; a console that takes nothing at all loses
// that output and is not waited for again until it takes output again.
TEST(TerminalConsole, AConsoleThatStopsTakingOutputDropsIt) {
    alarm(60);
    Pipe in, out;
    TerminalConsole console(in.readEnd(), out.writeEnd(), 0x7F);
    const std::string screen(200000, 'x');
    console.display(bytesOf(screen));
    console.display(bytesOf(screen));
    const std::size_t shown = drain(out.readEnd());
    EXPECT_GT(shown, 0u);
    EXPECT_LT(shown, screen.size());
    const std::string next = "\r\nCommand? ";
    console.display(bytesOf(next));
    char buf[64] = {};
    ASSERT_EQ(::read(out.readEnd(), buf, sizeof buf), static_cast<ssize_t>(next.size()));
    EXPECT_EQ(std::string(buf, next.size()), next);
    alarm(0);
}

TEST(StdioLine, RefusedWriteDropsTheCarrier) {
    signal(SIGPIPE, SIG_IGN);
    Pipe in, out;
    StdioLine line(in.readEnd(), out.writeEnd());
    const std::string text = "hello";
    ASSERT_EQ(line.transmit(bytesOf(text)), 5);
    char buf[8] = {};
    ASSERT_EQ(::read(out.readEnd(), buf, sizeof buf), 5);
    EXPECT_EQ(std::string(buf, 5), text);
    out.closeRead();
    EXPECT_EQ(line.transmit(bytesOf(text)), -1);
    EXPECT_FALSE(line.carrier());
}

TEST(StdioLine, InitialiseFailsWithoutTheDescriptors) {
    Pipe in;
    int closed = ::dup(in.writeEnd());
    ::close(closed);
    EXPECT_FALSE(StdioLine(in.readEnd(), closed).initialise());
    EXPECT_FALSE(StdioLine(closed, in.writeEnd()).initialise());
}

TEST(TerminalConsole, KeysArriveAsAPcKeyboardReportsThem) {
    Pipe in, out;
    TerminalConsole console(in.readEnd(), out.writeEnd(), 0x7F);
    in.put("ab\x7f\rc\r\nd\n");
    EXPECT_EQ(keysOf(console), "ab\b\rc\rd\r");
    in.put("\x1b[A\x1b[15~\x1bOPz\x1b");  // an arrow, F5, F1, a letter, a lone ESC
    EXPECT_EQ(keysOf(console), std::string("\0\0\0z\x1b", 5));
}

TEST(TerminalConsole, TheTerminalsOwnEraseKeyIsBackspace) {
    Pipe in, out;
    TerminalConsole console(in.readEnd(), out.writeEnd(), 0x15);
    in.put("x\x15\x7f\b");
    EXPECT_EQ(keysOf(console), "x\b\b\b");
    TerminalConsole noErase(in.readEnd(), out.writeEnd(), 0);  // erase key switched off
    in.put(std::string("\0y", 2));
    EXPECT_EQ(keysOf(noErase), std::string("\0y", 2));
}

TEST(TerminalConsole, DisplayWritesTheBytes) {
    Pipe in, out;
    TerminalConsole console(in.readEnd(), out.writeEnd(), 0x7F);
    const std::string text = "\x1b[0;1;33mVEXMOOR\r\n";
    console.display(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    char buf[64] = {};
    ASSERT_EQ(::read(out.readEnd(), buf, sizeof buf), static_cast<ssize_t>(text.size()));
    EXPECT_EQ(std::string(buf, text.size()), text);
}

TEST(RawMode, TerminalIsRawForTheSessionAndRestoredAfter) {
    LineEnds pty;
    openLine(LineKind::PseudoTerminal, pty);
    const int slave = pty.near;
    termios before{};
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    before.c_cc[VERASE] = 0x08;
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &before), 0);
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    {
        RawMode raw(slave);
        EXPECT_EQ(raw.eraseChar(), 0x08);
        termios during{};
        ASSERT_EQ(tcgetattr(slave, &during), 0);
        EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(during.c_iflag & (ICRNL | IXON), 0u);
        EXPECT_EQ(during.c_oflag & OPOST, 0u);
    }
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(0, memcmp(after.c_cc, before.c_cc, sizeof after.c_cc));
}

// A program that dies with the operator's terminal in raw mode gives it its settings back first.
TEST(RawMode, AFatalSignalOrTerminateGivesTheTerminalItsSettingsBack) {
    const struct {
        const char* what;
        void (*die)();
        int signal;
    } cases[] = {
        {"SIGQUIT", [] { raise(SIGQUIT); }, SIGQUIT},
        {"SIGSEGV", [] { raise(SIGSEGV); }, SIGSEGV},
        {"abort", [] { std::abort(); }, SIGABRT},
        {"std::terminate", [] { std::terminate(); }, SIGABRT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LineEnds pty;
        openLine(LineKind::PseudoTerminal, pty);
        const int slave = pty.near;
        termios before{};
        ASSERT_EQ(tcgetattr(slave, &before), 0);
        pid_t pid = fork();
        if (pid == 0) {
            ::dup2(::open("/dev/null", O_WRONLY), STDERR_FILENO);  // the runtime's own report
            restoreTerminalsOnCrash();
            RawMode raw(slave);
            c.die();
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // Under the address sanitizer a SIGSEGV ends in its report and exit code instead.
        if (c.signal != SIGSEGV) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        }
        termios after{};
        ASSERT_EQ(tcgetattr(slave, &after), 0);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
        EXPECT_EQ(after.c_oflag, before.c_oflag);
    }
}

TEST(RawMode, LeavesAnythingButATerminalAlone) {
    Pipe p;
    RawMode raw(p.readEnd());
    EXPECT_EQ(raw.eraseChar(), 0x7F);
}

}  // namespace
}  // namespace vex
