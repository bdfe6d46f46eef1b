// The event log: a line break before every stamped entry, the date of the run in every stamp.
#include "door/data/event_log.h"

#include <gtest/gtest.h>

#include "common/file_names.h"
#include "tests/support/door_fixture.h"

namespace vex {
namespace {

TEST(EventLog, EntriesAreAppendedWithTheStampBeforeEach) {
    test::DoorFixture f;
    f.dir.write(kLogFile, "old");
    test::Universe::basic().save(f.dir);
    f.platform.clockStub.reading = ClockReading{2026, 3, 5, 4, 9, 7, 30, 0};
    f.open(true, false, 0x0305);
    EXPECT_TRUE(f.door->appendLog("Ace", " logged in for play"));
    f.platform.clockStub.reading.hour = 14;
    f.platform.clockStub.reading.minute = 0;
    EXPECT_TRUE(f.door->appendLog("Maintenance ran for the day", "\r\n"));
    EXPECT_TRUE(f.door->appendLog("New player: ", std::string("Bob\0junk", 8)));
    EXPECT_TRUE(f.door->appendLog("", ""));
    EXPECT_EQ(f.dir.read(kLogFile),
              "old"
              "\r\n03-05 09:07 Ace logged in for play"
              "\r\n03-05 14:00 Maintenance ran for the day\r\n"
              "\r\n03-05 14:00 New player: Bob"
              "\r\n03-05 14:00 ");
}

TEST(EventLog, AStampKeepsTheDateOfTheRunPastMidnight) {
    EXPECT_EQ(logStamp(0x0C1F, 0, 3), "\r\n12-31 00:03 ");
    EXPECT_EQ(logStamp(0x0109, 23, 59), "\r\n01-09 23:59 ");
}

}  // namespace
}  // namespace vex
