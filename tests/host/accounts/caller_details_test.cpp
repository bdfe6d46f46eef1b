#include "host/accounts/caller_details.h"

#include <gtest/gtest.h>

namespace vex::host {
namespace {

TEST(CallerDetails, NamesAreCheckedTogether) {
    struct Case {
        std::string first, last;
        bool usable;
    };
    const std::string seventeen(17, 'a');
    const Case cases[] = {
        {"Ann", "Smith", true},
        {"  Ann ", " Smith  ", true},        // blanks at the ends do not count
        {"Mary Ann", "O'Neil-Smith", true},  // blanks and punctuation inside are fine
        {"A", "B", true},
        {seventeen, seventeen, true},         // 17 + blank + 17 = 35
        {seventeen, seventeen + "b", false},  // 36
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

TEST(CallerDetails, TheDropFileHasTheTwelveLinesTheGameReads) {
    CallerDetails who{" Ann", "Smith ", true};
    EXPECT_EQ(dropFileFor(who, 30),
              "VEXMOOR HOST\r\nSYSOP\r\nSYSOP\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\n"
              "Ann\r\nSmith\r\nTELNET\r\n1\r\n10\r\n30\r\n");
    who.colour = false;
    EXPECT_EQ(dropFileFor(who, 7),
              "VEXMOOR HOST\r\nSYSOP\r\nSYSOP\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\n"
              "Ann\r\nSmith\r\nTELNET\r\n0\r\n10\r\n7\r\n");
}

}  // namespace
}  // namespace vex::host
