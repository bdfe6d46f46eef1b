/*
 * Checks how a caller's first and last name become one account name, and how that name is split
 * again for the game's drop file. Names are judged and compared with their blanks folded, while
 * the split works on the name as stored. Most tests walk a table of inputs and expected results;
 * none keeps state between cases.
 */
#include "host/accounts/caller_details.h"

#include <gtest/gtest.h>

namespace vex::host {
namespace {

TEST(CallerDetails, NamesAreCheckedTogether) {
    struct Case {
        std::string first, last;
        bool usable;
    };
    // The limit of 35 counts the joining blank. In the folded case the last name is 15 letters, a
    // blank and b, so 17 again, though 21 characters were typed.
    const std::string seventeen(17, 'a');
    const Case cases[] = {
        {"Ann", "Smith", true},
        {"  Ann ", " Smith  ", true},        // blanks at the ends do not count
        {"Mary Ann", "O'Neil-Smith", true},  // blanks and punctuation inside are fine
        {"A", "B", true},
        {seventeen, seventeen, true},                            // 17 + blank + 17 = 35
        {seventeen, seventeen + "b", false},                     // 36
        {seventeen, "  " + seventeen.substr(2) + "   b", true},  // 35 once its blanks are folded
        {"", "Smith", false},
        {"Ann", "   ", false},
        {"Ann\x1b[2J", "Smith", false},
        {"Ann", "Sm\xe9th", false},
        {"Ann", "Smith\x7f", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(!nameProblem(c.first, c.last).has_value(), c.usable)
            << "'" << c.first << "' '" << c.last << "'";
    }
}

TEST(CallerDetails, NamesThatDifferOnlyInBlanksAreOneName) {
    const std::pair<std::string, std::string> canonical[] = {
        {"Mary Ann Smith", "Mary Ann Smith"},
        {"Mary  Ann Smith", "Mary Ann Smith"},
        {"  Mary Ann   Smith ", "Mary Ann Smith"},
        {"Ann", "Ann"},
        {"   ", ""},
        {"", ""},
    };
    // Only blanks change here. Case is kept in the canonical form and ignored only when two names
    // are compared, as the next check shows.
    for (const auto& [name, form] : canonical) EXPECT_EQ(canonicalName(name), form) << name;
    EXPECT_TRUE(sameAccountName("mary  ANN smith", "Mary Ann Smith"));
    EXPECT_FALSE(sameAccountName("Mary Ann Smith", "MaryAnn Smith"));
    EXPECT_FALSE(sameAccountName("Mary Ann Smith", "Mary Ann Smit"));
}

TEST(CallerDetails, TheGameKnowsTheCallerByTheNameTheDropFileGives) {
    // The game joins the two with one blank: the canonical name again. A name stored before
    // names were folded keeps what the game has always been given for it.
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"Ann Smith", "Ann", "Smith"},
        {"Mary Ann Smith", "Mary", "Ann Smith"},
        {"Mary  Ann Smith", "Mary", "Ann Smith"},
        {"Mary Ann  Smith", "Mary", "Ann  Smith"},
    };
    // The split is at the first run of blanks, which is dropped whole; blanks after it stay, so
    // Mary Ann  Smith gives Ann  Smith with both.
    for (const auto& [account, first, last] : cases)
        EXPECT_EQ(gameNames(account), std::pair(first, last)) << account;
}

TEST(CallerDetails, TheDropFileHasTheTwelveLinesTheGameReads) {
    CallerDetails who{"Mary Ann Smith", true};
    EXPECT_EQ(dropFileFor(who, 30),
              "VEXMOOR HOST\r\nSYSOP\r\nSYSOP\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\n"
              "Mary\r\nAnn Smith\r\nTELNET\r\n1\r\n10\r\n30\r\n");
    who = {"Ann Smith", false};
    EXPECT_EQ(dropFileFor(who, 7),
              "VEXMOOR HOST\r\nSYSOP\r\nSYSOP\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\n"
              "Ann\r\nSmith\r\nTELNET\r\n0\r\n10\r\n7\r\n");
}

}  // namespace
}  // namespace vex::host
