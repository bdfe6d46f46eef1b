// How many callers may play at once, which node each one plays on and whose ship is on it, and
// the line of callers who have logged in and wait for a node: the one place that decides it.
#include "host/game/game_slots.h"

#include <algorithm>

#include "host/accounts/caller_details.h"

namespace vex::host {

int GameSlots::claim(std::uint64_t who, const std::string& account) {
    if (!line_.empty() && line_.front().who != who) return 0;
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
        return !player.empty() && sameAccountName(player, account);
    });
}

GameSlots::Join GameSlots::join(std::uint64_t who, const std::string& account) {
    if (place(who) != 0) return Join::Joined;
    if (std::any_of(line_.begin(), line_.end(),
                    [&](const Place& p) { return sameAccountName(p.account, account); }))
        return Join::AccountWaits;
    if (line_.size() >= lineLimit_) return Join::Full;
    line_.push_back({who, account});
    return Join::Joined;
}

void GameSlots::leave(std::uint64_t who) {
    std::erase_if(line_, [who](const Place& p) { return p.who == who; });
}

std::vector<std::uint64_t> GameSlots::line() const {
    std::vector<std::uint64_t> who;
    for (const Place& p : line_) who.push_back(p.who);
    return who;
}

std::size_t GameSlots::place(std::uint64_t who) const {
    auto at =
        std::find_if(line_.begin(), line_.end(), [who](const Place& p) { return p.who == who; });
    return at == line_.end() ? 0 : static_cast<std::size_t>(at - line_.begin()) + 1;
}

}  // namespace vex::host
