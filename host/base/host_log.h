// The host's log: one line per event, with the time and, for a caller, the caller's address.
#pragma once

#include <ostream>
#include <string>

namespace vex::host {

class HostLog {
  public:
    explicit HostLog(std::ostream& out) : out_(out) {}
    // "zarnhost: 2026-03-05 20:14:07 203.0.113.9:50412 text", flushed at once.
    void line(const std::string& peer, const std::string& text);

  private:
    std::ostream& out_;
};

}  // namespace vex::host
