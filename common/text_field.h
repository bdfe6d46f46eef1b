// A 36-byte text field of the record files, kept as its raw bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vex {

struct TextField {
    static constexpr std::size_t kSize = 36;
    static constexpr std::size_t kMaxChars = 35;

    std::array<uint8_t, kSize> bytes{};

    // The characters up to the first byte below 20h.
    std::string text() const;
    // True when the first byte is NUL (the mark of the reserved records and computer-run ships).
    bool isEmpty() const { return bytes[0] == 0; }
    // Copies the characters of s up to its first byte below 20h (at most 35) and ends them with
    // a NUL; the bytes after the NUL keep whatever they held before.
    void assign(std::string_view s);
    // The generator's form: the text, a NUL, and blanks up to the 36th byte.
    static TextField padded(std::string_view s);

    bool operator==(const TextField&) const = default;
};

}  // namespace vex
