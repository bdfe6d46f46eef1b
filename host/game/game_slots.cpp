// How many callers may play at once, which node each one plays on and whose ship is on it, and
// the line of callers who have logged in and wait for a node: the one place that decides it.
#include "host/game/game_slots.h"

#include <algorithm>

#include "common/text.h"

namespace vex::host {

int GameSlots::claim(std::uint64_t who, const std::string& account) {
    if (!line_.empty() && line_.front() != who) return 0;
    auto free = std::find_if(players_.begin(), players_.end(),
                             [](const std::string& player) { return player.empty(); });
    if (free == players_.end()) return 0;
    *free = account;
    leave(who);
    return static_cast<int>(free - players_.begin()) + 1;
}

void GameSlots::release(int node) {
    if (node >= 1 && node <= count()) players_[static_cast<std::size_t>(node - 1)].clear();
}

bool GameSlots::inPlay(std::string_view account) const {
    return std::any_of(players_.begin(), players_.end(), [&](const std::string& player) {
        return !player.empty() && sameName(player, account);
    });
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
