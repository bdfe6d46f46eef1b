// How many callers may play at once, which node each one plays on, and the line of callers who
// have logged in and wait for a node: the one place that decides it (one game at a time today).
#include "host/game_slots.h"

#include <algorithm>

namespace vex::host {

int GameSlots::claim(std::uint64_t who) {
    if (!line_.empty() && line_.front() != who) return 0;
    auto free = std::find(taken_.begin(), taken_.end(), false);
    if (free == taken_.end()) return 0;
    *free = true;
    leave(who);
    return static_cast<int>(free - taken_.begin()) + 1;
}

void GameSlots::release(int node) {
    if (node >= 1 && node <= count()) taken_[static_cast<std::size_t>(node - 1)] = false;
}

bool GameSlots::join(std::uint64_t who) {
    if (place(who) != 0) return true;
    if (line_.size() >= lineLimit_) return false;
    line_.push_back(who);
    return true;
}

void GameSlots::leave(std::uint64_t who) {
    std::erase(line_, who);
}

std::size_t GameSlots::place(std::uint64_t who) const {
    auto at = std::find(line_.begin(), line_.end(), who);
    return at == line_.end() ? 0 : static_cast<std::size_t>(at - line_.begin()) + 1;
}

}  // namespace vex::host
