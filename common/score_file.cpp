// SCORES.DAT, the ranking as the game writes it and as others read it back.
#include "common/score_file.h"

#include "common/text.h"

namespace vex {
namespace {

constexpr std::string_view kTitle = "Vexmoor player ranking";
constexpr std::string_view kColumns = "Experience   Player";
constexpr std::string_view kUnderline = "==========   ======";
// A player's line: the score in columns 1-5, eight blanks, the alias from column 14, under
// "Player".
constexpr std::size_t kScoreWidth = 5;
constexpr std::string_view kGap = "        ";
constexpr std::size_t kAliasColumn = kScoreWidth + kGap.size();

std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The score of a player's line; false when the line does not have that layout.
bool scoreOf(std::string_view line, uint16_t& score) {
    if (line.size() <= kAliasColumn || line.substr(kScoreWidth, kGap.size()) != kGap) return false;
    std::string_view digits = line.substr(0, kScoreWidth);
    digits.remove_prefix(std::min(digits.find_first_not_of(' '), digits.size()));
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    uint32_t value = 0;
    for (char d : digits) value = value * 10 + static_cast<uint32_t>(d - '0');
    if (value > UINT16_MAX) return false;
    score = static_cast<uint16_t>(value);
    return true;
}

}  // namespace

std::string scoreFileHeading() {
    return "\r\n" + std::string(kTitle) + "\r\n\r\n" + std::string(kColumns) + "\r\n" +
           std::string(kUnderline);
}

std::string scoreFileLine(uint16_t score, const TextField& alias) {
    return "\r\n" + putNumber5(score) + std::string(kGap) + alias.text();
}

std::vector<RankedPlayer> readScoreFile(std::string_view bytes) {
    std::vector<RankedPlayer> players;
    bool listed = false;
    for (std::string_view line : linesOf(bytes)) {
        uint16_t score = 0;
        if (!listed) {
            listed = line == kUnderline;
        } else if (scoreOf(line, score)) {
            players.push_back({score, std::string(line.substr(kAliasColumn))});
        }
    }
    return players;
}

}  // namespace vex
