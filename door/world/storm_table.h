// The fixed byte table the day's ion-storm sectors are read from, and the walk that reads them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vex {

std::span<const uint8_t> stormTable();

// Where a date's walk starts: (month x 256 + 2 x day + weekday) / 2.
std::size_t stormStartIndex(unsigned month, unsigned day, unsigned weekday);

// A table byte as a sector number: 201-255 are halved (to 100-127), 0 means none.
uint16_t stormValue(uint8_t b);

// Walks the table two bytes at a time from start, passing over 0 and values already taken,
// until eight sectors are found; slots stay 0 if the table ends first.
std::array<uint16_t, 8> stormSectorsFrom(std::span<const uint8_t> table, std::size_t start);

}  // namespace vex
