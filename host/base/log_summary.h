// Log lines that come in floods, summed up: the first few of a kind in each period get a line
// of their own, the rest are counted and reported in one line when the period is over.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace vex::host {

class LogSummary {
  public:
    using Clock = std::chrono::steady_clock;
    // allowed lines of each kind per period.
    LogSummary(Clock::duration period, int allowed) : period_(period), allowed_(allowed) {}

    // An event of the kind key: true when it gets a line of its own.
    bool note(const std::string& key, Clock::time_point now);
    // The kinds whose period is over with events that got no line, and how many; they are
    // forgotten then.
    std::vector<std::pair<std::string, int>> due(Clock::time_point now);
    // No period is open: nothing will be due until the next event.
    bool empty() const { return periods_.empty() && ended_.empty(); }

  private:
    struct Period {
        Clock::time_point start;
        int events = 0;
    };
    Clock::duration period_;
    int allowed_;
    std::map<std::string, Period> periods_;
    std::vector<std::pair<std::string, int>> ended_;  // periods over, not yet reported
};

// The events of a summary line: "1 more connection", "3 more connections".
std::string moreOf(int count, const std::string& noun);

}  // namespace vex::host
