// Terminal output and input: message mark-up, colours, keys and lines under the session limits.
#include "door/session/terminal.h"

#include <algorithm>

namespace vex {
namespace {

constexpr std::size_t kFlushAt = 16384;
constexpr char kAnsiDigit[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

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
}

void Terminal::echo(std::string_view bytes) {
    for (char c : bytes) emit(static_cast<uint8_t>(c));
}

bool Terminal::lineUp() {
    return !lost_ && line_->carrier();
}

void Terminal::flush() {
    if (line_ && !lineOut_.empty()) {
        if (!lost_ && !line_->transmit(lineOut_)) lost_ = true;
        lineOut_.clear();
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
    if (session_.ansi) echo(colourSequence(n));
}

bool Terminal::newLine() {
    return printText("\r\n");
}

std::optional<uint8_t> Terminal::readRawKey() {
    flush();
    session_.idleSeconds.store(0);
    if (session_.minutesLeft.load() == 0) return std::nullopt;
    const int waitMs = std::max(1, 1000 / std::max<int>(1, session_.ticksPerSecond));
    for (;;) {
        if (platform_.stopRequested()) return std::nullopt;
        if (line_) {
            if (!lineUp()) return std::nullopt;
            if (line_->inputAvailable()) return line_->receive();
        }
        if (session_.idleSeconds.load() >= kIdleLimitSeconds) return std::nullopt;
        if (console_ && console_->keyWaiting()) return console_->readKey();
        platform_.waitForInput(waitMs);
    }
}

std::optional<uint8_t> Terminal::readKey() {
    auto key = readRawKey();
    if (!key) return std::nullopt;
    uint8_t k = *key;
    if (k >= 'a' && k <= 'z') k = static_cast<uint8_t>(k - 'a' + 'A');
    emit(k);
    newLine();
    return k;
}

std::optional<std::string> Terminal::readLine() {
    std::string line;
    for (;;) {
        auto key = readRawKey();
        if (!key) return std::nullopt;
        uint8_t k = *key;
        // Terminals send DEL for their erase key; none sends it to type it.
        if (k == 0x08 || k == 0x7F) {
            if (!line.empty()) {
                line.pop_back();
                emit(0x08);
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
