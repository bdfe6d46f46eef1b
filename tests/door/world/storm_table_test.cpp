// The storm table: eight distinct storm sectors for every date, the same in every run.
#include "door/world/storm_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "door/world/events.h"
#include "tests/support/door_fixture.h"

namespace vex {
namespace {

// Sorting a copy puts equal sectors side by side, where adjacent_find sees them. The lower bound
// of 1 also catches a slot left at 0.
void expectEightDistinctSectors(const std::array<uint16_t, 8>& slots, const std::string& where) {
    for (uint16_t s : slots) {
        EXPECT_GE(s, 1) << where;
        EXPECT_LE(s, 200) << where;
    }
    auto sorted = slots;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << where;
}

TEST(StormTable, EveryStartIndexADateCanGiveFindsEightDistinctSectors) {
    const std::size_t last = stormStartIndex(12, 31, 6);
    EXPECT_EQ(last, 1570u);
    // From the last start index, 1570, at least 30 bytes remain. The search reads every other one,
    // which gives it 15 values to find eight sectors.
    EXPECT_GE(stormTable().size(), 1600u);
    // Walks all indexes up to the last, whether or not a date leads to them.
    for (std::size_t i = 0; i <= last; ++i)
        expectEightDistinctSectors(stormSectorsFrom(stormTable(), i), "start " + std::to_string(i));
}

TEST(StormTable, EveryDateOfAYearGetsTheSameEightSectorsInEveryRun) {
    using namespace std::chrono;
    test::TempDir dir;
    test::FakePlatform platform(dir.path());
    for (sys_days d = year{2027} / January / 1; d <= year{2027} / December / 31; d += days{1}) {
        year_month_day ymd{d};
        ClockReading& t = platform.clockStub.reading;
        t.year = 2027;
        t.month = static_cast<uint8_t>(unsigned{ymd.month()});
        t.day = static_cast<uint8_t>(unsigned{ymd.day()});
        // Days run from Sunday as 0 to Saturday as 6, matching the 6 used for the highest start
        // index above.
        t.weekday = static_cast<uint8_t>(weekday{d}.c_encoding());
        // Two fresh doors per date stand for two runs; neither can hold storms from the day
        // before.
        Door first(platform);
        Door second(platform);
        chooseIonStorms(first);
        t.hour = 23;  // a later run of the same day
        chooseIonStorms(second);
        t.hour = 0;
        const std::string where = std::to_string(t.month) + "/" + std::to_string(t.day);
        expectEightDistinctSectors(first.world.stormSectors, where);
        EXPECT_EQ(first.world.stormSectors, second.world.stormSectors) << where;
    }
}

TEST(StormTable, HighBytesAreHalvedAndZeroIsPassedOver) {
    const std::pair<uint8_t, uint16_t> cases[] = {{0, 0},     {1, 1},     {200, 200},
                                                  {201, 100}, {202, 101}, {255, 127}};
    for (auto [byte, sector] : cases) EXPECT_EQ(stormValue(byte), sector) << int{byte};

    // Every other byte is read; zeros, repeats and the bytes between are passed over.
    const uint8_t table[] = {0, 99, 5, 99, 5, 99, 201, 99, 200, 99, 100, 99, 255, 99,
                             7, 99, 8, 99, 9, 99, 10,  99, 11,  99, 12,  99, 13,  99};
    EXPECT_EQ(stormSectorsFrom(table, 0), (std::array<uint16_t, 8>{5, 100, 200, 127, 7, 8, 9, 10}));
}

}  // namespace
}  // namespace vex
