/*
 * Checks that the game's ranking text becomes an HTML table set into a page frame, with aliases
 * escaped so that they can't act as markup. The frame around the mark must come through unchanged.
 */
#include "host/web/scores_page.h"

#include <gtest/gtest.h>

namespace vex::host {
namespace {

// The head stops without a line break; the cases add it themselves, followed by their rows.
const std::string kHead =
    "\r\nVexmoor player ranking\r\n\r\nExperience   Player\r\n==========   ======";
const std::string kFrame = "<main>\n<h1>Ranking</h1>\n<!-- ranking -->\n<p>end</p>\n</main>\n";

TEST(ScoresPage, TheRankingTakesThePlaceOfTheFramesMarkWithEachAliasEscaped) {
    const std::string table = "<table>\n<tr><th>Experience</th><th>Player</th></tr>\n";
    struct Case {
        std::optional<std::string> file;
        std::string ranking;
    };
    // An absent file and one with a head but no rows give the same sentence. In the last row the
    // two bytes each become a replacement character, written as EF BF BD in UTF-8.
    const Case cases[] = {
        {std::nullopt, "<p>Nobody is ranked yet.</p>"},
        {kHead + "\r\n", "<p>Nobody is ranked yet.</p>"},
        {kHead + "\r\n65535        Zed\r\n    5        Amy Pond\r\n",
         table + "<tr><td>65535</td><td>Zed</td></tr>\n<tr><td>5</td><td>Amy Pond</td></tr>\n"
                 "</table>"},
        {kHead + "\r\n   12        <script>alert('x')</script>&\"\r\n",
         table +
             "<tr><td>12</td><td>&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;&quot;</td>"
             "</tr>\n</table>"},
        // Bytes a game's alias never holds.
        {kHead + "\r\n    1        \x01\xff\r\n",
         table + "<tr><td>1</td><td>\xef\xbf\xbd\xef\xbf\xbd</td></tr>\n</table>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scoresPage(kFrame, c.file),
                  "<main>\n<h1>Ranking</h1>\n" + c.ranking + "\n<p>end</p>\n</main>\n");
    }
}

}  // namespace
}  // namespace vex::host
