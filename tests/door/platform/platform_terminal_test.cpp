// The caller's line and the local console on real descriptors: Enter folding, the carrier at the
// end of input and on a refused write, the console's key codes, and raw mode on a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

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

TEST(StdioLine, RefusedWriteDropsTheCarrier) {
    signal(SIGPIPE, SIG_IGN);
    Pipe in, out;
    StdioLine line(in.readEnd(), out.writeEnd());
    const std::string text = "hello";
    ASSERT_TRUE(line.transmit(std::span(reinterpret_cast<const uint8_t*>(text.data()), 5)));
    char buf[8] = {};
    ASSERT_EQ(::read(out.readEnd(), buf, sizeof buf), 5);
    EXPECT_EQ(std::string(buf, 5), text);
    out.closeRead();
    EXPECT_FALSE(line.transmit(std::span(reinterpret_cast<const uint8_t*>(text.data()), 5)));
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
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    int slave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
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
    ::close(slave);
    ::close(master);
}

TEST(RawMode, LeavesAnythingButATerminalAlone) {
    Pipe p;
    RawMode raw(p.readEnd());
    EXPECT_EQ(raw.eraseChar(), 0x7F);
}

}  // namespace
}  // namespace vex
