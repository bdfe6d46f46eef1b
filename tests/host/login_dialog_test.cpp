#include "host/login_dialog.h"

#include <gtest/gtest.h>

namespace vex::host {
namespace {

const std::string kFirst = "What is your first name? ";
const std::string kLast = "What is your last name? ";
const std::string kColour = "Do you want colour (Y/N)? ";

TEST(LoginDialog, AsksTheNamesAndColourWithEcho) {
    LoginDialog d;
    EXPECT_EQ(d.start(),
              "\r\nWelcome to Vexmoor, a game of space trading and warfare.\r\n\r\n" + kFirst);
    // Telnet clients end lines with CR NUL or CR LF; backspace and DEL both erase.
    EXPECT_EQ(d.feed(std::string("Anx\x08n\r\0", 7)), "Anx\b \bn\r\n" + kLast);
    EXPECT_EQ(d.feed("Smitt\x7fh\r\n"), "Smitt\b \bh\r\n" + kColour);
    EXPECT_FALSE(d.done());
    EXPECT_EQ(d.feed("yM?"), "Y\r\n");
    EXPECT_TRUE(d.done());
    EXPECT_EQ(d.details().firstName, "Ann");
    EXPECT_EQ(d.details().lastName, "Smith");
    EXPECT_TRUE(d.details().colour);
    // What was typed after the last answer belongs to the game.
    EXPECT_EQ(d.rest(), "M?");
}

TEST(LoginDialog, LineEditingLimits) {
    LoginDialog d;
    d.start();
    // Backspace on an empty line, control keys and bytes above 7Eh do nothing; the 36th
    // character is neither stored nor echoed.
    std::string keys = "\x08\x1b\t\x01\xff" + std::string(36, 'a');
    EXPECT_EQ(d.feed(keys), std::string(35, 'a'));
    EXPECT_EQ(d.feed("\n"), "\r\n" + kLast);  // a bare LF ends a line too
    EXPECT_EQ(d.feed("B\r"),
              "B\r\nYour first and last name together may have at most 35 "
              "characters.\r\n" +
                  kFirst);
}

TEST(LoginDialog, ColourIsOnlyForY) {
    for (char key : {'n', 'N', '\r', 'x'}) {
        LoginDialog d;
        d.start();
        d.feed("Ann\rSmith\r");
        EXPECT_EQ(d.feed(std::string(1, key)), "N\r\n");
        EXPECT_TRUE(d.done());
        EXPECT_FALSE(d.details().colour);
    }
}

TEST(LoginDialog, RefusesAfterThreeUnusableNames) {
    LoginDialog d;
    d.start();
    const std::string problem = "\r\nPlease type both a first and a last name.\r\n";
    EXPECT_EQ(d.feed("\r"), "\r\n" + kLast);
    EXPECT_EQ(d.feed("\r"), problem + kFirst);
    d.feed("  \r\r");
    EXPECT_FALSE(d.refused());
    EXPECT_EQ(d.feed("Ann\r   \rmore"), "Ann\r\n" + kLast + "   " + problem + "Goodbye.\r\n");
    EXPECT_TRUE(d.refused());
    EXPECT_FALSE(d.done());
    EXPECT_EQ(d.rest(), "");
}

}  // namespace
}  // namespace vex::host
