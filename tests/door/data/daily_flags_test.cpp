// The daily flag files: names make the flags, any case; creating again and clearing them all.
#include "door/data/daily_flags.h"

#include <gtest/gtest.h>

#include "door/session/platform_posix.h"
#include "tests/support/fake_platform.h"

namespace vex {
namespace {

TEST(DailyFlags, TheFirstCharacterOfTheExtensionMakesTheFlag) {
    test::TempDir dir;
    PosixFileSystem fs(dir.path());
    EXPECT_EQ(flagsOf(fs, 4), 0);
    for (const char* name : {"PLYR004.P", "plyr004.c", "PLYR004.X", "PLYR004.BAK", "PLYR014.!",
                             "PLYR040.C", "PLYR004"})
        dir.write(name, "");
    EXPECT_EQ(flagsOf(fs, 4), kFlagProtection | kFlagCloak | kFlagBribe);
    EXPECT_EQ(flagsOf(fs, 14), kFlagTestMode);
    EXPECT_EQ(flagsOf(fs, 40), kFlagCloak);
    EXPECT_EQ(flagsOf(fs, 41), 0);
}

TEST(DailyFlags, CreatingAFlagAgainKeepsOneFile) {
    test::TempDir dir;
    PosixFileSystem fs(dir.path());
    EXPECT_EQ(flagFileName(7, 'P'), "PLYR007.P");
    EXPECT_TRUE(createFlagFile(fs, 7, 'P'));
    EXPECT_TRUE(createFlagFile(fs, 7, 'P'));
    EXPECT_EQ(fs.list(), std::vector<std::string>{"PLYR007.P"});
    EXPECT_EQ(flagsOf(fs, 7), kFlagProtection);
}

TEST(DailyFlags, ClearingRemovesEveryFlagFileAndNothingElse) {
    test::TempDir dir;
    PosixFileSystem fs(dir.path());
    clearAllFlags(fs);
    for (const char* name : {"PLYR004.P", "plyr120.!", "PLYR200.B", "ZARN.DAT"})
        dir.write(name, "");
    clearAllFlags(fs);
    EXPECT_EQ(fs.list(), std::vector<std::string>{"ZARN.DAT"});
}

}  // namespace
}  // namespace vex
