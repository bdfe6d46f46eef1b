// The two halves of a session after start-up, and the orderly way out of it.
#pragma once

#include <array>
#include <cstdint>

#include "door/session/door.h"

namespace vex {

inline constexpr char kCantPlayAgain[] = "You can't play again until tomorrow. Sorry!";
inline constexpr char kNoTurnsLeft[] = "You don't have any turns left!";
// Ends its line, as the game-busy notice does.
inline constexpr char kShipInPlayText[] =
    "Your ship is in play on another node right now. Please try again in a few minutes.\r\n";

// Finds or makes the caller's player and runs the arrival checks; ends the session itself when
// the caller may not play on.
void login(Door& door);
// The command prompt and its dispatch, until the session ends.
[[noreturn]] void commandLoop(Door& door);
// Every orderly end: the ranking, colour 7 and exit code 0.
[[noreturn]] void normalEnd(Door& door);

// The ten numeric fields of a player record (sector to equipment): the new-player template.
std::array<uint16_t, 10> numericFields(const PlayerRecord& p);
void setNumericFields(PlayerRecord& p, const std::array<uint16_t, 10>& fields);
// The daily turn allowance: a stock below 300 is raised to 300.
uint16_t toppedUpTurns(uint16_t turns);

}  // namespace vex
