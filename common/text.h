// Text rules shared by the programs: digit templates, number parsing, name copy and comparison.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace vex {

// Digit templates. Each gives exactly its width for values that fit, leading zeros as blanks
// (except putNumber2Zero, which keeps them) and the last digit always shown. A value wider than
// its template is given in full, so the field grows instead of showing a non-digit.
std::string putNumber2(uint32_t value);      // low 8 bits only
std::string putNumber2Zero(uint32_t value);  // low 8 bits only, "07"
std::string putNumber3(uint32_t value);
std::string putNumber4(uint32_t value);
std::string putNumber5(uint32_t value);

// Fills every run of '#' in a message, in order, with the next value: a run of two with
// putNumber2, longer runs right-aligned to their width. Runs without a value stay as they are.
std::string fillTemplate(std::string_view message, std::initializer_list<uint32_t> values);

// The leading decimal digits of text (at most five); a blank or sign at the start gives 0, a
// value above 65535 or a longer run of digits gives 65535.
uint16_t parseNumber(std::string_view text);

// The text up to its first byte below 20h.
std::string_view textPart(std::string_view s);

// Equal when both texts end (first byte below 20h) at the same place and agree before it, with
// a-z taken as A-Z.
bool sameName(std::string_view a, std::string_view b);

}  // namespace vex
