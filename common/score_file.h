// SCORES.DAT, the ranking as the game writes it and as others read it back: a heading, then one
// line per ranked player (the score right-aligned in five columns, eight blanks, the alias).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_field.h"

namespace vex {

// The heading, and one player's line, each starting with its CR LF; the file ends with one more.
std::string scoreFileHeading();
std::string scoreFileLine(uint16_t score, const TextField& alias);

struct RankedPlayer {
    uint16_t score = 0;
    std::string alias;  // as the file holds it: any bytes up to the line's end
    bool operator==(const RankedPlayer&) const = default;
};

// The players a ranking file lists, in its order: the lines after the heading's underline that
// have the layout of a player's line (lines ending in LF or CR LF); nothing else is taken.
std::vector<RankedPlayer> readScoreFile(std::string_view bytes);

}  // namespace vex
