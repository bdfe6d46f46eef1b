// The caller's line on standard input and output, and the local console on a terminal.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "door/platform/platform_posix.h"

namespace vex {

RawMode::RawMode(int fd) : fd_(fd) {
    if (!isatty(fd) || tcgetattr(fd, &saved_) != 0) return;
    erase_ = saved_.c_cc[VERASE];
    termios raw = saved_;
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &raw) == 0) active_ = true;
}

RawMode::~RawMode() {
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

StdioLine::StdioLine(int in, int out, bool present) : in_(in), out_(out), present_(present) {}

bool StdioLine::initialise() {
    return present_ && fcntl(in_.fd(), F_GETFL) != -1 && fcntl(out_, F_GETFL) != -1;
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
    uint8_t b = pending_.value_or(0);
    pending_.reset();
    return b;
}

bool StdioLine::transmit(std::span<const uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (lost_ || hangUpSignalled()) return false;
        ssize_t n = ::write(out_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{out_, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            lost_ = true;  // EPIPE, ECONNRESET, EIO: the caller hung up
            return false;
        }
    }
    return true;
}

TerminalConsole::TerminalConsole(int in, int out, uint8_t eraseChar)
    : in_(in), out_(out), erase_(eraseChar) {}

void TerminalConsole::display(std::span<const uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(out_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;  // the operator's screen is gone; the session goes on
        }
    }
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
    uint8_t b = pending_.value_or(0);
    pending_.reset();
    return b;
}

}  // namespace vex
