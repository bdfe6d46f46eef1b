// The BBS drop file, DORINFO1.DEF or DOOR32.SYS: the caller's line, name, terminal mode and
// remaining time.
#include "door/session/drop_file.h"

#include "common/text.h"

namespace vex {
namespace {

constexpr std::size_t kNameLength = 35;

std::string cutName(std::string name) {
    if (name.size() > kNameLength) name.resize(kNameLength);
    return name;
}

}  // namespace

DropFormat dropFormatOf(std::string_view path) {
    std::size_t slash = path.rfind('/');
    // With no slash the whole path is the name; "/bbs/node2/door32.sys" is compared as
    // "door32.sys".
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return sameName(name, kDoor32File) ? DropFormat::Door32 : DropFormat::Dorinfo;
}

DropFile::DropFile(std::string_view bytes, DropFormat format)
    : text_(bytes.substr(0, 1023)), format_(format) {
    // The text ends at the first zero byte, so nothing after it counts as a line.
    std::size_t nul = text_.find('\0');
    if (nul != std::string::npos) text_.resize(nul);
}

int DropFile::lineCount() const {
    int lines = 0;
    for (char c : text_)
        if (c == '\n') ++lines;
    // "a\nb" holds one line feed but two lines; "a\n" is one line and empty text none.
    if (!text_.empty() && text_.back() != '\n') ++lines;  // a last line without its line end
    return lines;
}

std::optional<std::string> DropFile::line(int n) const {
    if (n < 1 || n > lineCount()) return std::nullopt;
    std::size_t pos = 0;
    for (int i = 1; i < n; ++i) pos = text_.find('\n', pos) + 1;
    return std::string(textPart(std::string_view(text_).substr(pos)));
}

std::optional<char> DropFile::firstCharacter(int n) const {
    auto l = line(n);
    if (!l || l->empty()) return std::nullopt;
    return (*l)[0];
}

bool DropFile::complete() const {
    if (format_ == DropFormat::Dorinfo) return lineCount() >= 12;
    // The name is tested only here because a DORINFO name holds at least the joining blank and is
    // never empty.
    return lineCount() >= 11 && !callerName().empty();
}

std::optional<uint16_t> DropFile::comPort() const {
    if (format_ == DropFormat::Door32) {
        auto type = firstCharacter(1);
        if (type == '0') return uint16_t{255};
        if (type == '1' || type == '2') return uint16_t{0};
        return std::nullopt;
    }
    auto l = line(4);
    if (!l || l->size() < 4) return std::nullopt;
    char d = (*l)[3];
    if (d == '0') return uint16_t{255};
    // "COM2" has '2' as its fourth character and gives 1.
    if (d >= '1' && d <= '4') return static_cast<uint16_t>(d - '1');
    return std::nullopt;
}

std::optional<bool> DropFile::ansi() const {
    // Line 10 in both formats.
    const char highest = format_ == DropFormat::Door32 ? '4' : '2';
    auto mode = firstCharacter(10);
    // A '3' passes for DOOR32.SYS but is refused for DORINFO.
    if (!mode || *mode < '0' || *mode > highest) return std::nullopt;
    return *mode != '0';
}

uint16_t DropFile::minutes() const {
    auto l = line(format_ == DropFormat::Door32 ? 9 : 12);
    // A missing line counts as 0 minutes, which startDoor turns away as out of time.
    uint16_t m = l ? parseNumber(*l) : 0;
    return m > 30 ? 30 : m;
}

std::string DropFile::callerName() const {
    if (format_ == DropFormat::Door32) {
        std::string real = line(6).value_or("");
        return cutName(real.empty() ? line(7).value_or("") : real);
    }
    // The cut follows the join, so names of 20 and 20 characters keep 14 of the second.
    return cutName(line(7).value_or("") + " " + line(8).value_or(""));
}

}  // namespace vex
