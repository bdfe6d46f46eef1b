// The ranking as a web page: the players of the game's SCORES.DAT as a table, each alias
// escaped, in the page's frame.
#include "host/web/scores_page.h"

#include <cstring>
#include <vector>

#include "common/score_file.h"
#include "host/web/page_files.h"

namespace vex::host {

// Works byte by byte on the input and never looks at its own output, so an ampersand it writes is
// not escaped again. A two-byte UTF-8 character becomes two replacement characters.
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
                // Bytes from 80h up fail this test whether char is signed (they are negative) or
                // unsigned (they are above 7Eh).
                if (c >= 0x20 && c < 0x7f) {
                    out += c;
                } else {
                    out += "\xef\xbf\xbd";
                }
        }
    }
    return out;
}

// A missing file and a file that yields no players end in the same line of text. Rows keep the
// order in which readScoreFile returns the players.
std::string scoresPage(std::string_view frame, const std::optional<std::string>& scoresFile) {
    const std::vector<RankedPlayer> players =
        scoresFile ? readScoreFile(*scoresFile) : std::vector<RankedPlayer>{};
    std::string ranking;
    if (players.empty()) {
        ranking = "<p>Nobody is ranked yet.</p>";
    } else {
        ranking = "<table>\n<tr><th>Experience</th><th>Player</th></tr>\n";
        for (const RankedPlayer& p : players)
            ranking += "<tr><td>" + std::to_string(p.score) + "</td><td>" + htmlEscaped(p.alias) +
                       "</td></tr>\n";
        ranking += "</table>";
    }
    std::string page(frame);
    // Only the first mark is replaced, and a frame without one is returned unchanged, without the
    // ranking.
    if (std::size_t mark = page.find(kRankingMark); mark != std::string::npos)
        page.replace(mark, std::strlen(kRankingMark), ranking);
    return page;
}

}  // namespace vex::host
