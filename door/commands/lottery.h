// The lottery offered at login: a number to guess, a shrinking jackpot and a turn prize.
#pragma once

#include <cstdint>

#include "door/session/door.h"

namespace vex {

// Offers the lottery to the caller. False when the line is lost or the record cannot be
// written; declining or running out is a normal end of it.
bool lottery(Door& door);

// The rules of the game.
inline constexpr uint16_t kLotteryStake = 10;
inline constexpr uint16_t kFirstJackpot = 50000;
inline constexpr uint16_t kFirstTurnPrize = 300;
// (year XOR (month x 256 + day)) XOR ((hour x 256 + minute) XOR (second x 256 + hundredths)),
// AND 511.
uint16_t lotteryNumber(const ClockReading& t);
// The jackpot after a wrong guess; the lottery is over once it falls below 2501.
uint16_t nextJackpot(uint16_t jackpot);
bool lotteryOver(uint16_t jackpot);
uint16_t nextTurnPrize(uint16_t prize);

}  // namespace vex
