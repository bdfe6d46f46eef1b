// The tick handler: seconds from ticks, minutes from sixty counted seconds, never below zero.
#include "door/session/door_session.h"

#include <gtest/gtest.h>

namespace vex {
namespace {

void tick(DoorSession& s, int n) {
    for (int i = 0; i < n; ++i) onTick(s);
}

TEST(TickHandler, CountsASecondPerTicksPerSecondTicks) {
    DoorSession s;
    s.ticksPerSecond = 18;
    tick(s, 17);
    EXPECT_EQ(s.idleSeconds.load(), 0);
    tick(s, 1);
    EXPECT_EQ(s.idleSeconds.load(), 1);
    tick(s, 18 * 119);
    EXPECT_EQ(s.idleSeconds.load(), 120);
}

TEST(TickHandler, TakesAMinuteEverySixtySecondsCountedFromTheStart) {
    DoorSession s;
    s.ticksPerSecond = 20;
    s.minutesLeft = 3;
    tick(s, 20 * 60 - 1);
    EXPECT_EQ(s.minutesLeft.load(), 3);
    tick(s, 1);
    EXPECT_EQ(s.minutesLeft.load(), 2);
    s.idleSeconds = 0;  // a key wait starting does not move the minute on
    tick(s, 20 * 59);
    EXPECT_EQ(s.minutesLeft.load(), 2);
    tick(s, 20);
    EXPECT_EQ(s.minutesLeft.load(), 1);
}

TEST(TickHandler, MinutesStayAtZero) {
    DoorSession s;
    s.ticksPerSecond = 18;
    s.minutesLeft = 1;
    tick(s, 18 * 60 * 5);
    EXPECT_EQ(s.minutesLeft.load(), 0);
    EXPECT_EQ(s.secondInMinute.load(), 0);
}

}  // namespace
}  // namespace vex
