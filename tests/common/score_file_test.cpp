/*
 * Checks the ranking text in both directions: the heading and player lines are compared byte for
 * byte, then text built from those same functions is read back into score and alias pairs. Reading
 * skips what comes before the underline and drops lines that don't fit the layout.
 */
#include "common/score_file.h"

#include <gtest/gtest.h>

namespace vex {
namespace {

const std::string kHeading =
    "\r\nVexmoor player ranking\r\n\r\nExperience   Player\r\n==========   ======";

TEST(ScoreFile, ALineRightAlignsTheScoreAndPutsTheAliasUnderItsHeading) {
    EXPECT_EQ(scoreFileHeading(), kHeading);
    EXPECT_EQ(scoreFileLine(7, TextField::padded("Bob")), "\r\n    7        Bob");
    EXPECT_EQ(scoreFileLine(65535, TextField::padded("Bob")), "\r\n65535        Bob");
}

TEST(ScoreFile, ReadingBackGivesThePlayersOfWellFormedLinesOnly) {
    const std::string written = scoreFileHeading() +
                                scoreFileLine(65535, TextField::padded("Zed")) +
                                scoreFileLine(5, TextField::padded("Amy Pond")) + "\r\n";
    struct Case {
        std::string what, bytes;
        std::vector<RankedPlayer> players;
    };
    // In the last case a name starting too far left, a score of 99999 (above 65535) and a blank
    // name each drop their line, while the bytes 0x01 and 0xFF pass as a name.
    const Case cases[] = {
        {"as the game writes it", written, {{65535, "Zed"}, {5, "Amy Pond"}}},
        {"no ranked player", kHeading + "\r\n", {}},
        {"an empty file", "", {}},
        {"lines before the underline are the heading's",
         "   70        Early\r\n" + kHeading + "\n   80        Late\n",
         {{80, "Late"}}},
        {"lines that are not a player's",
         kHeading + "\r\nnot a line\r\n  x 1        Bad\r\n    2    Short\r\n99999        Big\r\n"
                    "    3        \r\n    1        \x01\xff\r\n",
         {{1, "\x01\xff"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(readScoreFile(c.bytes), c.players) << c.what;
}

}  // namespace
}  // namespace vex
