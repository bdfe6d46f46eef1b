// Text rules shared by the programs: digit templates, number parsing, name copy and comparison.
#include "common/text.h"

#include <vector>

namespace vex {
namespace {

std::string padded(uint32_t value, std::size_t width, char fill) {
    std::string digits = std::to_string(value);
    // Returning here also keeps width - digits.size() below from wrapping round to a huge count.
    if (digits.size() >= width) return digits;
    return std::string(width - digits.size(), fill) + digits;
}

// Only a-z changes, whatever the locale; bytes from 80h up pass through as they are.
char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string putNumber2(uint32_t value) {
    return padded(value & 0xFF, 2, ' ');
}
std::string putNumber2Zero(uint32_t value) {
    return padded(value & 0xFF, 2, '0');
}
std::string putNumber3(uint32_t value) {
    return padded(value, 3, ' ');
}
std::string putNumber4(uint32_t value) {
    return padded(value, 4, ' ');
}
std::string putNumber5(uint32_t value) {
    return padded(value, 5, ' ');
}

std::string fillTemplate(std::string_view message, std::initializer_list<uint32_t> values) {
    std::string out;
    out.reserve(message.size() + 8);
    auto next = values.begin();
    std::size_t i = 0;
    while (i < message.size()) {
        if (message[i] != '#' || next == values.end()) {
            out.push_back(message[i++]);
            continue;
        }
        std::size_t width = 0;
        while (i + width < message.size() && message[i + width] == '#') ++width;
        uint32_t v = *next++;
        // Only a run of exactly two drops the high bits: 300 shows as 44 in "##" but as 300 in "#"
        // or "###".
        out += width == 2 ? putNumber2(v) : padded(v, width, ' ');
        i += width;
    }
    return out;
}

uint16_t parseNumber(std::string_view text) {
    uint32_t value = 0;
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        // Reached only when a sixth digit turns up, and leading zeros count: "00012" gives 12,
        // "000012" gives 65535. Five digits make at most 99999, so value can't overflow.
        if (digits == 5) return 65535;
        value = value * 10 + static_cast<uint32_t>(text[digits] - '0');
        ++digits;
    }
    return static_cast<uint16_t>(value > 65535 ? 65535 : value);
}

std::string_view textPart(std::string_view s) {
    // The bytes are compared unsigned, since a signed char would make those from 80h up negative
    // and end the text there.
    std::size_t n = 0;
    while (n < s.size() && static_cast<unsigned char>(s[n]) >= 0x20) ++n;
    return s.substr(0, n);
}

bool sameName(std::string_view a, std::string_view b) {
    a = textPart(a);
    b = textPart(b);
    // Equal lengths let the loop below index b by a's size. Trailing blanks count, so "Bob " is
    // not "Bob".
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

}  // namespace vex
