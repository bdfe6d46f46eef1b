// Log lines that come in floods, summed up: the first few of a kind in each period get a line
// of their own, the rest are counted and reported in one line when the period is over.
#include "host/base/log_summary.h"

#include <utility>

namespace vex::host {

bool LogSummary::note(const std::string& key, Clock::time_point now) {
    auto it = periods_.find(key);
    if (it != periods_.end() && now - it->second.start >= period_) {
        if (it->second.events > allowed_) ended_.emplace_back(key, it->second.events - allowed_);
        periods_.erase(it);
        it = periods_.end();
    }
    if (it == periods_.end()) it = periods_.emplace(key, Period{now, 0}).first;
    return ++it->second.events <= allowed_;
}

std::vector<std::pair<std::string, int>> LogSummary::due(Clock::time_point now) {
    std::vector<std::pair<std::string, int>> out = std::exchange(ended_, {});
    for (auto it = periods_.begin(); it != periods_.end();) {
        if (now - it->second.start < period_) {
            ++it;
            continue;
        }
        if (it->second.events > allowed_) out.emplace_back(it->first, it->second.events - allowed_);
        it = periods_.erase(it);
    }
    return out;
}

std::string moreOf(int count, const std::string& noun) {
    return std::to_string(count) + " more " + noun + (count == 1 ? "" : "s");
}

}  // namespace vex::host
