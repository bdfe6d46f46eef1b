// The event log: stamped entries appended at the end of ZARN.LOG, byte for byte.
#include "door/data/event_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "common/date_word.h"
#include "common/file_names.h"
#include "tests/support/fake_platform.h"
#include "tests/support/file_size_limit.h"

namespace vex {
namespace {

// Checks the log by comparing the whole file with the expected bytes. open() attaches an append
// handle and fixes the date, at() moves the fake clock, and appendLog then joins line break, date,
// time and its two texts. The date comes from setToday and the time from the clock, so the two can
// drift apart after midnight.
class EventLogTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    // Members are initialised in the order declared: fs needs dir's path, and log needs fs and
    // clock. Keep this order.
    PosixFileSystem fs{dir.path()};
    test::FakeClock clock;
    EventLog log{fs, clock};

    void open(uint16_t today) {
        auto h = fs.openToAppend(kLogFile);
        ASSERT_TRUE(h);
        log.attach(*h);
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
    // The length 15 keeps the NUL and "junk" inside the string; without it the literal would end
    // at the NUL by itself. Just the 10 characters before the NUL are written.
    ASSERT_TRUE(log.appendLog(std::string("Purchased \0junk", 15), ""));
    EXPECT_EQ(dir.read(kLogFile), "\r\n10-20 14:30 Purchased ");
}

TEST_F(EventLogTest, ALogCutBackByTheOperatorGoesOnFromItsNewEnd) {
    open(dateWord(3, 5));
    at(9, 7);
    ASSERT_TRUE(log.appendLog("Ann", " logged in for play"));
    // The log's handle stays open across the cut. Bob's entry must start at byte 0, not at the old
    // offset behind a gap of zero bytes.
    ASSERT_EQ(::truncate(dir.file(kLogFile).c_str(), 0), 0);  // rotated by truncation
    ASSERT_TRUE(log.appendLog("Bob", " logged in for play"));
    EXPECT_EQ(dir.read(kLogFile), "\r\n03-05 09:07 Bob logged in for play");
}

TEST_F(EventLogTest, TwoWritersAddTheirEntriesWithoutWritingOverEachOther) {
    open(dateWord(3, 5));
    at(9, 7);
    // This second log has a handle of its own. Ann's last entry must land after Bob's, though her
    // handle has not written his bytes.
    EventLog other{fs, clock};
    other.attach(*fs.openToAppend(kLogFile));
    other.setToday(dateWord(3, 5));
    ASSERT_TRUE(log.appendLog("Ann", " logged in for play"));
    ASSERT_TRUE(other.appendLog("Bob", " logged in for play"));
    ASSERT_TRUE(log.appendLog("Ann", " won the lottery"));
    EXPECT_EQ(dir.read(kLogFile),
              "\r\n03-05 09:07 Ann logged in for play\r\n03-05 09:07 Bob logged in for play"
              "\r\n03-05 09:07 Ann won the lottery");
}

TEST_F(EventLogTest, AnEntryTheDiskStoresOnlyInPartIsAFailure) {
    dir.write(kLogFile, "\r\n01-01 00:00 old entry");
    open(dateWord(3, 5));
    at(9, 7);
    bool stored, refused;
    {
        // The old entry takes 23 bytes, the line break and stamp 14 and "Ann" 3, which makes 40.
        // That leaves 5 bytes for " logg", and the second call finds no room at all.
        test::FileSizeLimit full(45);  // the entry is cut within its second text
        ASSERT_TRUE(full.set());
        stored = log.appendLog("Ann", " logged in for play");
        refused = log.appendLog("Ann", " logged in for play");
    }
    // The results are checked after the block, when the limit object is gone.
    EXPECT_FALSE(stored);
    EXPECT_FALSE(refused);
    EXPECT_EQ(dir.read(kLogFile), "\r\n01-01 00:00 old entry\r\n03-05 09:07 Ann logg");
}

TEST_F(EventLogTest, FailsWhenNoLogIsOpen) {
    // A date is set but no handle attached, so the append has nowhere to write.
    log.setToday(dateWord(1, 1));
    EXPECT_FALSE(log.appendLog("a", "b"));
}

}  // namespace
}  // namespace vex
