// Winning and ranking: the dominant player, the win, the experience scores and SCORES.DAT.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/records.h"
#include "door/session/door.h"

namespace vex {

// Finds a player holding six or more of planets 1-10, announces him (and, with all ten, the
// win: a log line and WINNER.FLG); false only when a record cannot be read.
bool winCheck(Door& door);
// Shows the ranking and writes SCORES.DAT anew.
void rankPlayers(Door& door);
// The dominant player as the commands see it. In the shared game the planets are counted again
// first, silently, since a conquest on another node may have made someone dominant; as after
// winCheck, the values stay when nobody holds six planets.
uint16_t dominantPlayerNow(Door& door);

// The rules behind them.

struct Dominance {
    uint16_t player = 0;  // 0: nobody holds six planets
    uint16_t count = 0;
};
// The lowest player number owning six or more of the given planets (the owners of planets 1-10).
Dominance findDominant(std::span<const uint16_t> planetOwners);

// What the experience scores are made of, as read from the files.
struct Holdings {
    std::vector<uint16_t> planetOwners;  // planet 1 upward: 1000 each for 1-10, 50 from 11 up
    std::vector<uint16_t> portOwners;    // ports 1-45: 250 each
    std::vector<SectorRecord> sectors;   // sectors 1-200
    std::vector<PlayerRecord> players;   // player 1 upward
};
// One score per player number 0-200 (0 collects nothing); additions wrap at 65536.
std::array<uint16_t, kLastShip + 1> experienceScores(const Holdings& h);

}  // namespace vex
