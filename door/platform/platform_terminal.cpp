// The caller's line on standard input and output, and the local console on a terminal.
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <iterator>
#include <string>
#include <utility>

#include "door/platform/platform_posix.h"

namespace vex {

namespace {

// The settings of the terminals in raw mode, where the handler of a fatal signal can reach them;
// a slot is in use while its descriptor is not -1.
struct SavedTerminal {
    std::atomic<int> fd{-1};
    termios settings{};
};
SavedTerminal gSaved[4];

}  // namespace

void restoreSavedTerminals() {
    for (SavedTerminal& t : gSaved) {
        int fd = t.fd.load();
        if (fd >= 0) tcsetattr(fd, TCSANOW, &t.settings);
    }
}

RawMode::RawMode(int fd) : fd_(fd) {
    if (!isatty(fd) || tcgetattr(fd, &saved_) != 0) return;
    erase_ = saved_.c_cc[VERASE];
    termios raw = saved_;
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    for (std::size_t i = 0; i < std::size(gSaved) && slot_ < 0; ++i) {
        if (gSaved[i].fd.load() >= 0) continue;
        gSaved[i].settings = saved_;
        gSaved[i].fd.store(fd);
        slot_ = static_cast<int>(i);
    }
    if (tcsetattr(fd, TCSANOW, &raw) == 0) active_ = true;
}

RawMode::~RawMode() {
    if (slot_ >= 0) gSaved[slot_].fd.store(-1);
    if (active_) tcsetattr(fd_, TCSANOW, &saved_);
}

void InputBuffer::fill() {
    if (ended_) return;
    if (head_ > 0 && head_ == data_.size()) {
        data_.clear();
        head_ = 0;
    }
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return;
    char buf[4096];
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n > 0) {
        data_.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        ended_ = true;
    }
}

uint8_t InputBuffer::take() {
    return static_cast<uint8_t>(data_[head_++]);
}

OutputChannel::OutputChannel(int fd) : fd_(fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return;
    socket_ = S_ISSOCK(st.st_mode);
    // A terminal with any room at all shows itself writable, and a blocking write of more than
    // that room would wait; a pipe with room is sure to take only PIPE_BUF bytes at once. A
    // non-blocking description of their own takes all that fits in one write.
    if (!isatty(fd) && !S_ISFIFO(st.st_mode)) return;
    own_ = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(),
                  O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    struct stat mine {};
    if (own_ >= 0 && (fstat(own_, &mine) != 0 || mine.st_dev != st.st_dev ||
                      mine.st_ino != st.st_ino || mine.st_rdev != st.st_rdev)) {
        ::close(own_);
        own_ = -1;
    }
}

OutputChannel::~OutputChannel() {
    if (own_ >= 0) ::close(own_);
}

long OutputChannel::write(std::span<const uint8_t> bytes) {
    for (;;) {
        ssize_t n;
        if (socket_) {
            n = ::send(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        } else if (own_ >= 0) {
            n = ::write(own_, bytes.data(), bytes.size());
        } else {
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, 0) <= 0) return 0;
            n = ::write(fd_, bytes.data(), std::min<std::size_t>(bytes.size(), PIPE_BUF));
        }
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return -1;  // EPIPE, ECONNRESET, EIO: the far end is gone
    }
}

// The descriptors are looked at before the output channel opens one of its own, which could take
// the number of one that is closed.
StdioLine::StdioLine(int in, int out, bool present)
    : usable_(present && fcntl(in, F_GETFL) != -1 && fcntl(out, F_GETFL) != -1),
      in_(in),
      out_(out) {}

bool StdioLine::initialise() {
    return usable_;
}

// Takes the next byte, turning the CR LF and CR NUL of telnet clients into one CR.
void StdioLine::pull() {
    while (!pending_) {
        if (in_.empty()) in_.fill();
        if (in_.empty()) return;
        uint8_t b = in_.take();
        if (lastWasCr_ && (b == 0x0A || b == 0x00)) {
            lastWasCr_ = false;
            continue;
        }
        lastWasCr_ = b == 0x0D;
        pending_ = b;
    }
}

bool StdioLine::carrier() {
    if (lost_ || hangUpSignalled()) return false;
    pull();
    return pending_.has_value() || !in_.ended();
}

bool StdioLine::inputAvailable() {
    if (lost_ || hangUpSignalled()) return false;
    pull();
    return pending_.has_value();
}

uint8_t StdioLine::receive() {
    pull();
    return std::exchange(pending_, std::nullopt).value_or(0);
}

long StdioLine::transmit(std::span<const uint8_t> bytes) {
    if (lost_ || hangUpSignalled()) return -1;
    long n = out_.write(bytes);
    if (n < 0) lost_ = true;  // the caller hung up
    return n;
}

TerminalConsole::TerminalConsole(int in, int out, uint8_t eraseChar)
    : in_(in), out_(out), erase_(eraseChar) {}

// A console that takes nothing for a second is taken to be stuck: the rest is dropped, and
// later output is not waited for until the console takes the whole of one again.
void TerminalConsole::display(std::span<const uint8_t> bytes) {
    constexpr int kPatienceMs = 1000;
    while (!bytes.empty()) {
        long n = out_.write(bytes);
        if (n < 0) return;  // the operator's screen is gone; the session goes on
        if (n > 0) {
            bytes = bytes.subspan(static_cast<std::size_t>(n));
            continue;
        }
        if (stuck_ || hangUpSignalled()) return;
        pollfd p{out_.pollFd(), POLLOUT, 0};
        if (::poll(&p, 1, kPatienceMs) <= 0) {
            stuck_ = true;
            return;
        }
    }
    stuck_ = false;
}

// Reads one key as a PC keyboard reports it: erase as 08h, Enter as 0Dh, and a whole escape
// sequence (arrows, function keys) as the one code 0.
void TerminalConsole::pull() {
    while (!pending_) {
        if (in_.empty()) in_.fill();
        if (in_.empty()) return;
        uint8_t b = in_.take();
        bool afterCr = lastWasCr_;
        lastWasCr_ = b == 0x0D;
        if (b == 0x0A && afterCr) continue;
        if (b == 0x0A) b = 0x0D;
        if ((erase_ != 0 && b == erase_) || b == 0x7F) b = 0x08;  // 0: no erase key set
        if (b == 0x1B) {
            if (in_.empty()) in_.fill();
            if (!in_.empty()) {
                uint8_t intro = in_.take();
                if (intro == '[') {
                    while (true) {
                        if (in_.empty()) in_.fill();
                        if (in_.empty()) break;
                        uint8_t c = in_.take();
                        if (c >= 0x40 && c <= 0x7E) break;
                    }
                } else if (intro == 'O') {
                    if (in_.empty()) in_.fill();
                    if (!in_.empty()) in_.take();
                }
                b = 0;
            }
        }
        pending_ = b;
    }
}

bool TerminalConsole::keyWaiting() {
    pull();
    return pending_.has_value();
}

uint8_t TerminalConsole::readKey() {
    pull();
    return std::exchange(pending_, std::nullopt).value_or(0);
}

}  // namespace vex
