// Terminal output and input: message mark-up, colours, keys and lines under the session limits.
#include "door/session/terminal.h"

#include <algorithm>

namespace vex {
namespace {

constexpr std::size_t kFlushAt = 16384;
// Longer lines than any the game shows are kept only this far.
constexpr std::size_t kLineKept = 1024;
constexpr char kAnsiDigit[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

bool isControlByte(uint8_t b) {
    return b < 0x20 || (b >= 0x7F && b <= 0x9F);
}

}  // namespace

std::string colourSequence(unsigned n) {
    std::string s = "\x1b[0;";
    if (n & 8) s += "1;";
    if (n & 16) s += "5;";
    s += '3';
    s += kAnsiDigit[n & 7];
    s += 'm';
    return s;
}

Terminal::Terminal(DoorSession& session, Platform& platform, CallerLine* line,
                   LocalConsole* console)
    : session_(session), platform_(platform), line_(line), console_(console) {
    lineOut_.reserve(kFlushAt);
    consoleOut_.reserve(kFlushAt);
}

void Terminal::emit(uint8_t b) {
    if (line_) lineOut_.push_back(b);
    if (console_) consoleOut_.push_back(b);
    note(b);
}

void Terminal::note(uint8_t b) {
    if (b == '\r' || b == '\n') {
        shownLine_.clear();
        lineColour_ = colour_;
    } else if (shownLine_.size() < kLineKept) {
        shownLine_.push_back(static_cast<char>(b));
    }
}

void Terminal::echo(std::string_view bytes) {
    for (char c : bytes) emit(static_cast<uint8_t>(c));
}

bool Terminal::lineUp() {
    return !lost_ && line_->carrier();
}

int Terminal::tickMilliseconds() const {
    return std::max(1, 1000 / std::max<int>(1, session_.ticksPerSecond));
}

// A line that takes nothing for as long as the idle limit, or while the caller's minutes run out,
// is taken for lost, as one the caller has hung up: a caller who stops reading cannot hold the
// game. Output sent when no minutes are counted (before the time check, or once they are used
// up) has the idle limit.
bool Terminal::send(std::span<const uint8_t> bytes) {
    const bool timed = session_.minutesLeft.load() > 0;
    uint16_t since = session_.idleSeconds.load();
    while (!bytes.empty()) {
        long n = line_->transmit(bytes);
        if (n < 0) return false;
        if (n > 0) {
            bytes = bytes.subspan(static_cast<std::size_t>(n));
            since = session_.idleSeconds.load();
            continue;
        }
        const auto stalled = static_cast<uint16_t>(session_.idleSeconds.load() - since);
        if (platform_.stopRequested() || (timed && session_.minutesLeft.load() == 0) ||
            stalled >= kIdleLimitSeconds) {
            return false;
        }
        platform_.waitForOutput(tickMilliseconds());
    }
    return true;
}

void Terminal::flush() {
    if (line_ && !lineOut_.empty()) {
        if (!lost_ && !send(lineOut_)) lost_ = true;
        lineOut_.clear();
    }
    if (console_ && !consoleOut_.empty()) {
        console_->display(consoleOut_);
        consoleOut_.clear();
    }
}

void Terminal::sendReady() {
    if (line_ && !lost_ && !lineOut_.empty()) {
        std::size_t sent = 0;
        while (sent < lineOut_.size()) {
            const long n = line_->transmit(std::span(lineOut_).subspan(sent));
            if (n < 0) {
                lost_ = true;
                lineOut_.clear();
                return;
            }
            if (n == 0) break;
            sent += static_cast<std::size_t>(n);
        }
        lineOut_.erase(lineOut_.begin(), lineOut_.begin() + static_cast<std::ptrdiff_t>(sent));
    }
    if (console_ && !consoleOut_.empty()) {
        console_->display(consoleOut_);
        consoleOut_.clear();
    }
}

bool Terminal::printText(std::string_view message) {
    if (line_ && !lineUp()) return false;
    for (char c : message) {
        uint8_t b = static_cast<uint8_t>(c);
        if (b == 0) break;
        if (b >= 0x80 && b <= 0x9F) {
            setColour(b - 0x80u);
        } else {
            emit(b);
        }
        if (lineOut_.size() >= kFlushAt || consoleOut_.size() >= kFlushAt) flush();
    }
    return !(line_ && lost_);
}

void Terminal::setColour(unsigned n) {
    if (!session_.ansi) return;
    const bool lineStart = shownLine_.empty();
    echo(colourSequence(n));
    colour_ = n;
    // A colour chosen before anything is shown on the line is the colour the line begins with.
    if (lineStart) {
        shownLine_.clear();
        lineColour_ = n;
    }
}

void Terminal::interject(std::string_view lines, bool lineAgain) {
    const std::string line = shownLine_;
    const std::optional<unsigned> colour = lineColour_;
    printText("\r\n");
    if (!lines.empty()) {
        printText(lines);
        if (lineAgain) printText("\r\n");
    }
    if (lineAgain) {
        if (colour) setColour(*colour);
        printText(line);
    }
    flush();
}

bool Terminal::newLine() {
    return printText("\r\n");
}

std::optional<uint8_t> Terminal::readRawKey() {
    // The screen leaves before the work behind it is settled (a sync of the disk), so the
    // caller does not wait for that.
    sendReady();
    if (settle_ && !settle_()) return std::nullopt;
    flush();
    session_.idleSeconds.store(0);
    if (session_.minutesLeft.load() == 0) return std::nullopt;
    const int waitMs = tickMilliseconds();
    for (;;) {
        if (platform_.stopRequested()) return std::nullopt;
        if (line_) {
            if (!lineUp()) return std::nullopt;
            if (line_->inputAvailable()) return line_->receive();
        }
        if (session_.idleSeconds.load() >= kIdleLimitSeconds) return std::nullopt;
        if (console_ && console_->keyWaiting()) return console_->readKey();
        if (look_ && session_.ticks.load() != lookedAt_) {
            lookedAt_ = session_.ticks.load();
            look_();
        }
        platform_.waitForInput(waitMs);
    }
}

std::optional<uint8_t> Terminal::readKey() {
    auto key = readRawKey();
    if (!key) return std::nullopt;
    uint8_t k = *key;
    if (k >= 'a' && k <= 'z') k = static_cast<uint8_t>(k - 'a' + 'A');
    // The operator's console is spared control bytes (0Eh, say, switches a Linux console to its
    // line-drawing set); the caller's line gets the key as typed.
    if (line_) lineOut_.push_back(k);
    if (console_ && !isControlByte(k)) consoleOut_.push_back(k);
    newLine();
    return k;
}

std::optional<std::string> Terminal::readLine() {
    std::string line;
    for (;;) {
        auto key = readRawKey();
        if (!key) return std::nullopt;
        uint8_t k = *key;
        // Terminals send DEL for their erase key; none sends it to type it. The character goes
        // from the screen too (back, blank, back), so that the caller sees what he will send.
        if (k == 0x08 || k == 0x7F) {
            if (!line.empty()) {
                line.pop_back();
                echo("\b \b");
                // The line as it stands now, for interject: without the character or its erasure.
                if (shownLine_.size() >= 4 && shownLine_.ends_with("\b \b"))
                    shownLine_.resize(shownLine_.size() - 4);
            }
        } else if (k == 0x0D) {
            echo("\r\n");
            return line;
        } else if (k >= 0x20 && k < 0x80) {
            if (line.size() < 35) {
                line.push_back(static_cast<char>(k));
                emit(k);
            }
        }
    }
}

bool Terminal::pressEnter() {
    setColour(15);
    printText("\r\nPress [ENTER] to continue: ");
    for (;;) {
        auto key = readRawKey();
        if (!key) return false;
        if (*key == 0x0D) break;
    }
    newLine();
    setColour(7);
    return true;
}

}  // namespace vex
