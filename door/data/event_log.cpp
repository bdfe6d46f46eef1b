// The event log ZARN.LOG: stamped entries appended for the operator, never read by the game.
#include "door/data/event_log.h"

#include "common/date_word.h"
#include "common/text.h"

namespace vex {
namespace {

// When there is no NUL, find returns npos and substr keeps the whole text. The result still points
// into the caller's bytes.
std::string_view untilNul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

}  // namespace

// The line break comes first, so an entry starts a new line and leaves its own end open. With
// today 782 (3 x 256 + 14), hour 9 and minute 5, it gives CR LF and "03-14 09:05 ".
std::string logStamp(uint16_t today, uint8_t hour, uint8_t minute) {
    return "\r\n" + putNumber2Zero(dateMonth(today)) + "-" + putNumber2Zero(dateDay(today)) + " " +
           putNumber2Zero(hour) + ":" + putNumber2Zero(minute) + " ";
}

bool EventLog::appendLog(std::string_view first, std::string_view second) {
    if (!handle_) return false;
    ClockReading t = clock_.now();
    const std::string entry = logStamp(today_, t.hour, t.minute) + std::string(untilNul(first)) +
                              std::string(untilNul(second));
    long done = fs_.append(*handle_,
                           std::span(reinterpret_cast<const uint8_t*>(entry.data()), entry.size()));
    return done == static_cast<long>(entry.size());
}

}  // namespace vex
