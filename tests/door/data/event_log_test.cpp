// The event log: stamped entries appended at the end of ZARN.LOG, byte for byte.
#include "door/data/event_log.h"

#include <gtest/gtest.h>

#include "common/date_word.h"
#include "common/file_names.h"
#include "door/data/record_store.h"
#include "tests/support/fake_platform.h"

namespace vex {
namespace {

class EventLogTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    PosixFileSystem fs{dir.path()};
    test::FakeClock clock;
    EventLog log{fs, clock};

    void open(uint16_t today) {
        ASSERT_TRUE(log.attach(*openOrCreate(fs, kLogFile)));
        log.setToday(today);
    }
    void at(uint8_t hour, uint8_t minute) {
        clock.reading.hour = hour;
        clock.reading.minute = minute;
    }
};

TEST_F(EventLogTest, EntryIsLineBreakStampAndBothTexts) {
    open(dateWord(3, 5));
    at(9, 7);
    ASSERT_TRUE(log.appendLog("Zed", " logged in for play"));
    EXPECT_EQ(dir.read(kLogFile), "\r\n03-05 09:07 Zed logged in for play");
}

TEST_F(EventLogTest, EntriesGoAfterWhatTheFileHeld) {
    dir.write(kLogFile, "\r\n01-01 00:00 old entry");
    open(dateWord(12, 31));
    at(23, 58);
    ASSERT_TRUE(log.appendLog("New player: ", "Zed"));
    at(0, 3);  // past midnight: the date of the run stays, the time moves on
    ASSERT_TRUE(log.appendLog("Maintenance ran for the day", "\r\n"));
    ASSERT_TRUE(log.appendLog("Zed", " won the lottery"));
    EXPECT_EQ(dir.read(kLogFile),
              "\r\n01-01 00:00 old entry"
              "\r\n12-31 23:58 New player: Zed"
              "\r\n12-31 00:03 Maintenance ran for the day\r\n"
              "\r\n12-31 00:03 Zed won the lottery");
}

TEST_F(EventLogTest, TextsEndAtTheirNulAndAnEmptyTextWritesNothing) {
    open(dateWord(10, 20));
    at(14, 30);
    ASSERT_TRUE(log.appendLog(std::string("Purchased \0junk", 15), ""));
    EXPECT_EQ(dir.read(kLogFile), "\r\n10-20 14:30 Purchased ");
}

TEST_F(EventLogTest, FailsWhenNoLogIsOpen) {
    log.setToday(dateWord(1, 1));
    EXPECT_FALSE(log.appendLog("a", "b"));
}

}  // namespace
}  // namespace vex
