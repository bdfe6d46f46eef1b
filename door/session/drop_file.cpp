// The BBS drop file DORINFO1.DEF: the caller's line, name, terminal mode and remaining time.
#include "door/session/drop_file.h"

#include "common/text.h"

namespace vex {

DropFile::DropFile(std::string_view bytes) : text_(bytes.substr(0, 1023)) {
    std::size_t nul = text_.find('\0');
    if (nul != std::string::npos) text_.resize(nul);
}

int DropFile::lineCount() const {
    int lines = 0;
    for (char c : text_)
        if (c == '\n') ++lines;
    if (!text_.empty() && text_.back() != '\n') ++lines;  // a last line without its line end
    return lines;
}

std::optional<std::string> DropFile::line(int n) const {
    if (n < 1 || n > lineCount()) return std::nullopt;
    std::size_t pos = 0;
    for (int i = 1; i < n; ++i) pos = text_.find('\n', pos) + 1;
    return std::string(textPart(std::string_view(text_).substr(pos)));
}

std::optional<uint16_t> DropFile::comPort() const {
    auto l = line(4);
    if (!l || l->size() < 4) return std::nullopt;
    char d = (*l)[3];
    if (d == '0') return uint16_t{255};
    if (d >= '1' && d <= '4') return static_cast<uint16_t>(d - '1');
    return std::nullopt;
}

std::optional<bool> DropFile::ansi() const {
    auto l = line(10);
    if (!l || l->empty()) return std::nullopt;
    if ((*l)[0] == '0') return false;
    if ((*l)[0] == '1' || (*l)[0] == '2') return true;
    return std::nullopt;
}

uint16_t DropFile::minutes() const {
    auto l = line(12);
    uint16_t m = l ? parseNumber(*l) : 0;
    return m > 30 ? 30 : m;
}

std::string DropFile::callerName() const {
    std::string name = line(7).value_or("") + " " + line(8).value_or("");
    if (name.size() > 35) name.resize(35);
    return name;
}

}  // namespace vex
