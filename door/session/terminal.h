// Terminal output and input: message mark-up, colours, keys and lines under the session limits.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/platform/platform.h"
#include "door/session/door_session.h"

namespace vex {

// A colour code inside a message string: the byte 80h + n selects colour n (0-31).
inline std::string col(unsigned n) {
    return std::string(1, static_cast<char>(0x80 + (n & 31)));
}

// The ANSI sequence that selects colour n.
std::string colourSequence(unsigned n);

inline constexpr char kDone[] = "* * * * * DONE * * * * *";
inline constexpr char kBadCommand[] = "*** BAD COMMAND ***";

class Terminal {
  public:
    // line is nullptr in local mode; console is nullptr when there is no local console.
    Terminal(DoorSession& session, Platform& platform, CallerLine* line, LocalConsole* console);

    // Prints a message string: colour codes switch colours, every other byte goes to the line and
    // the console. Fails when the carrier is lost (never in local mode).
    bool printText(std::string_view message);
    void setColour(unsigned n);
    std::optional<uint8_t> readRawKey();
    // readRawKey, a-z upper-cased, echoed and followed by a new line.
    std::optional<uint8_t> readKey();
    // A line of at most 35 characters with backspace editing, the erased character blanked on the
    // screen; DEL erases as backspace does.
    std::optional<std::string> readLine();
    bool pressEnter();
    bool newLine();
    // Whether the caller is still there (always in local mode).
    bool carrier() { return !line_ || lineUp(); }

    // Sends what has been collected. Output goes out in large writes: before every key wait,
    // when the buffer fills and at the end of the session. A line that stops taking output is
    // waited for within the session's limits (the idle limit, the minutes left), and then counts
    // as lost; the console drops what it cannot take.
    void flush();
    // Sends what the line takes at once, without waiting for it; flush sends the rest.
    void sendReady();
    // Whether output for the caller's line is still waiting to be sent.
    bool outputPending() const { return line_ && !lost_ && !lineOut_.empty(); }
    // Called at every key wait once the screen has been sent, before the wait: the game's work
    // until then is settled. When it fails, so does the key read.
    void beforeKeyWait(std::function<bool()> settle) { settle_ = std::move(settle); }
    // Called while a key is awaited, at most once a tick (none: nothing is looked at): whatever
    // the caller is to be shown meanwhile, through interject.
    void whileWaiting(std::function<void()> look) { look_ = std::move(look); }
    // Shows `lines` (a message string; lines apart by CR LF) below the line the caller is at, and
    // then, with `lineAgain`, that line again as it stood: the prompt or question in its colours
    // and what the caller has typed of his answer. Sent at once.
    void interject(std::string_view lines, bool lineAgain = true);

  private:
    bool send(std::span<const uint8_t> bytes);
    int tickMilliseconds() const;
    void emit(uint8_t b);
    void echo(std::string_view bytes);
    void note(uint8_t b);
    bool lineUp();

    DoorSession& session_;
    Platform& platform_;
    CallerLine* line_;
    LocalConsole* console_;
    std::vector<uint8_t> lineOut_;
    std::vector<uint8_t> consoleOut_;
    bool lost_ = false;
    std::function<bool()> settle_;
    std::function<void()> look_;
    uint32_t lookedAt_ = 0;  // the tick of the last look
    // The screen's line since its last line break, colour sequences included, and the colour in
    // effect where it began (none before the first): what interject shows again.
    std::string shownLine_;
    std::optional<unsigned> lineColour_;
    std::optional<unsigned> colour_;
};

}  // namespace vex
