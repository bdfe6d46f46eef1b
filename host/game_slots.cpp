// How many callers may play at once and which node each one plays on: the one place that
// decides it (one game at a time today).
#include "host/game_slots.h"

#include <algorithm>

namespace vex::host {

bool GameSlots::available() const {
    return std::find(taken_.begin(), taken_.end(), false) != taken_.end();
}

int GameSlots::claim() {
    auto free = std::find(taken_.begin(), taken_.end(), false);
    if (free == taken_.end()) return 0;
    *free = true;
    return static_cast<int>(free - taken_.begin()) + 1;
}

void GameSlots::release(int node) {
    if (node >= 1 && node <= count()) taken_[static_cast<std::size_t>(node - 1)] = false;
}

}  // namespace vex::host
