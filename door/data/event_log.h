// The event log ZARN.LOG: stamped entries appended for the operator, never read by the game.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "door/platform/platform.h"

namespace vex {

// The stamp that stands before an entry: CR LF, "MM-DD HH:MM ".
std::string logStamp(uint16_t today, uint8_t hour, uint8_t minute);

class EventLog {
  public:
    EventLog(FileSystem& fs, Clock& clock) : fs_(fs), clock_(clock) {}

    // Takes the log, opened to append (FileSystem::openToAppend).
    void attach(FileSystem::Handle h) { handle_ = h; }
    // The date of the run (month x 256 + day), used in every stamp.
    void setToday(uint16_t today) { today_ = today; }

    // Appends one entry in one write: the stamp (the date of the run, the time of the clock),
    // then the two texts up to their first NUL. Fails when the system refuses the write or
    // stores only part of the entry (a full disk).
    bool appendLog(std::string_view first, std::string_view second);

  private:
    FileSystem& fs_;
    Clock& clock_;
    std::optional<FileSystem::Handle> handle_;
    uint16_t today_ = 0;
};

}  // namespace vex
