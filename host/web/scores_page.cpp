// The ranking as a web page: the game's SCORES.DAT read line by line into a table, each
// alias escaped, so that players can see it without logging in.
#include "host/web/scores_page.h"

#include <vector>

namespace vex::host {
namespace {

constexpr std::string_view kUnderline = "==========   ======";
// A ranked player's line: the score right-aligned in five columns, eight blanks, the alias.
constexpr std::size_t kAliasColumn = 13;

struct Rank {
    std::string score;
    std::string alias;
};

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return out;
}

std::optional<Rank> rankOf(std::string_view line) {
    if (line.size() <= kAliasColumn || line.substr(5, 8) != "        ") return std::nullopt;
    std::string_view score = line.substr(0, 5);
    score.remove_prefix(std::min(score.find_first_not_of(' '), score.size()));
    if (score.empty() || score.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    return Rank{std::string(score), std::string(line.substr(kAliasColumn))};
}

}  // namespace

std::string htmlEscaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                if (c >= 0x20 && c < 0x7f) {
                    out += c;
                } else {
                    out += "\xef\xbf\xbd";
                }
        }
    }
    return out;
}

std::string scoresPage(const std::optional<std::string>& scoresFile) {
    std::vector<Rank> ranks;
    if (scoresFile) {
        bool listed = false;
        for (std::string_view line : lines(*scoresFile)) {
            if (!listed) {
                listed = line == kUnderline;
            } else if (auto rank = rankOf(line)) {
                ranks.push_back(*rank);
            }
        }
    }
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>Vexmoor player ranking</title>\n"
        "<link rel=\"icon\" href=\"vexmoor.svg\">\n"
        "<link rel=\"stylesheet\" href=\"vexmoor.css\">\n</head>\n<body class=\"scores\">\n"
        "<h1>Vexmoor player ranking</h1>\n";
    if (ranks.empty()) {
        page += "<p>Nobody is ranked yet.</p>\n";
    } else {
        page += "<table>\n<tr><th>Experience</th><th>Player</th></tr>\n";
        for (const Rank& r : ranks)
            page += "<tr><td>" + r.score + "</td><td>" + htmlEscaped(r.alias) + "</td></tr>\n";
        page += "</table>\n";
    }
    return page + "<p><a href=\"/\">Play</a></p>\n</body>\n</html>\n";
}

}  // namespace vex::host
