/*
 * Checks that keysForGame turns DEL (0x7f) into backspace and leaves the other bytes given, even
 * NUL, unchanged.
 */
#include "host/game/door_relay.h"

#include <gtest/gtest.h>

namespace vex::host {
namespace {

TEST(DoorRelay, TheEraseKeyGoesToTheGameAsBackspace) {
    EXPECT_EQ(keysForGame("Zedx\x7f\r"), "Zedx\b\r");
    EXPECT_EQ(keysForGame(std::string("\b\x7f\x7f~\x80\0y", 7)), std::string("\b\b\b~\x80\0y", 7));
}

}  // namespace
}  // namespace vex::host
