// A 36-byte text field of the record files, kept as its raw bytes.
#include "common/text_field.h"

namespace vex {

std::string TextField::text() const {
    std::string out;
    for (uint8_t b : bytes) {
        if (b < 0x20) break;
        out.push_back(static_cast<char>(b));
    }
    return out;
}

void TextField::assign(std::string_view s) {
    std::size_t n = 0;
    while (n < s.size() && n < kMaxChars && static_cast<uint8_t>(s[n]) >= 0x20) {
        bytes[n] = static_cast<uint8_t>(s[n]);
        ++n;
    }
    bytes[n] = 0;
}

TextField TextField::padded(std::string_view s) {
    TextField f;
    f.bytes.fill(0x20);
    f.assign(s);
    return f;
}

}  // namespace vex
