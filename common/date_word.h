// The date word of the data files: month in the high byte, day of the month in the low byte.
#pragma once

#include <cstdint>

namespace vex {

constexpr uint16_t dateWord(unsigned month, unsigned day) {
    return static_cast<uint16_t>(((month & 0xFF) << 8) | (day & 0xFF));
}
constexpr unsigned dateMonth(uint16_t word) {
    return word >> 8;
}
constexpr unsigned dateDay(uint16_t word) {
    return word & 0xFF;
}

}  // namespace vex
