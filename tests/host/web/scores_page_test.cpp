#include "host/web/scores_page.h"

#include <gtest/gtest.h>

namespace vex::host {
namespace {

const std::string kHead =
    "\r\nVexmoor player ranking\r\n\r\nExperience   Player\r\n==========   ======";

// The page's table rows, as the page shows them.
std::string rowsOf(const std::string& page) {
    std::size_t start = page.find("</th></tr>\n");
    if (start == std::string::npos)
        return page.find("<p>Nobody is ranked yet.</p>\n") != std::string::npos ? "none" : "?";
    start += 11;
    return page.substr(start, page.find("</table>") - start);
}

TEST(ScoresPage, EachRankedPlayerIsARowWithTheAliasEscaped) {
    struct Case {
        std::optional<std::string> file;
        std::string rows;
    };
    const Case cases[] = {
        {std::nullopt, "none"},
        {kHead + "\r\n", "none"},
        {kHead + "\r\n65535        Zed\r\n    5        Amy Pond\r\n",
         "<tr><td>65535</td><td>Zed</td></tr>\n<tr><td>5</td><td>Amy Pond</td></tr>\n"},
        {kHead + "\r\n   12        <script>alert('x')</script>&\"\r\n",
         "<tr><td>12</td><td>&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;&quot;</td>"
         "</tr>\n"},
        // Bytes a game's alias never holds, and lines that are not a player's.
        {kHead +
             "\r\n    1        \x01\xff\r\nnot a line\r\n  x 1        Bad\r\n    2    Short\r\n",
         "<tr><td>1</td><td>\xef\xbf\xbd\xef\xbf\xbd</td></tr>\n"},
        // Lines before the underline are the header's, even when they look like a player's.
        {"   70        Early\r\n" + kHead + "\n   80        Late\n",
         "<tr><td>80</td><td>Late</td></tr>\n"},
    };
    for (const Case& c : cases) {
        std::string page = scoresPage(c.file);
        EXPECT_EQ(rowsOf(page), c.rows) << page;
        EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
    }
}

}  // namespace
}  // namespace vex::host
