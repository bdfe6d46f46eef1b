// Explicit little-endian reading and writing of the 16-bit numbers in the data files.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vex {

inline uint16_t getU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (static_cast<uint16_t>(p[1]) << 8));
}

inline void putU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Adds b to a and stops at cap (65535 unless the rule names a lower cap) instead of wrapping.
inline uint16_t addCapped(uint32_t a, uint32_t b, uint32_t cap = 65535) {
    uint64_t sum = static_cast<uint64_t>(a) + b;
    return static_cast<uint16_t>(sum > cap ? cap : sum);
}

// Subtracts b from a and stops at 0.
inline uint16_t subFloor(uint16_t a, uint32_t b) {
    return static_cast<uint16_t>(b >= a ? 0 : a - b);
}

}  // namespace vex
