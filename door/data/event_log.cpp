// The event log ZARN.LOG: stamped entries appended for the operator, never read by the game.
#include "door/data/event_log.h"

#include "common/date_word.h"
#include "common/text.h"

namespace vex {

std::string logStamp(uint16_t today, uint8_t hour, uint8_t minute) {
    return "\r\n" + putNumber2Zero(dateMonth(today)) + "-" + putNumber2Zero(dateDay(today)) + " " +
           putNumber2Zero(hour) + ":" + putNumber2Zero(minute) + " ";
}

bool EventLog::attach(FileSystem::Handle h) {
    auto size = fs_.size(h);
    if (!size) return false;
    handle_ = h;
    position_ = *size;
    return true;
}

bool EventLog::put(std::string_view bytes) {
    std::size_t n = bytes.find('\0');
    if (n != std::string_view::npos) bytes = bytes.substr(0, n);
    if (bytes.empty()) return true;
    long done = fs_.write(*handle_, position_,
                          std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    if (done < 0) return false;
    position_ += static_cast<uint64_t>(done);
    return true;
}

bool EventLog::appendLog(std::string_view first, std::string_view second) {
    if (!handle_) return false;
    // Each entry goes at the log's end as it is now: another node of the shared game may have
    // added entries since this one's last.
    if (auto size = fs_.size(*handle_)) position_ = *size;
    ClockReading t = clock_.now();
    return put(logStamp(today_, t.hour, t.minute)) && put(first) && put(second);
}

}  // namespace vex
