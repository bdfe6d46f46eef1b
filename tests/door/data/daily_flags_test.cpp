// The daily flag files: names as flags, matched without regard to case, made and cleared.
#include "door/data/daily_flags.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/fake_platform.h"

namespace vex {
namespace {

// Checks flag files against a real temporary directory, where a file's name alone carries the flag
// and its content stays empty. Tests put names there with touch() or createFlagFile, then read
// them back as bits through flagsOf or as a sorted list through files().
class DailyFlagsTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    PosixFileSystem fs{dir.path()};

    void touch(std::initializer_list<const char*> names) {
        for (const char* n : names) dir.write(n, "");
    }
    std::vector<std::string> files() {
        auto names = fs.list();
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(DailyFlagsTest, FileNameIsPlyrThreeDigitsAndTheFlag) {
    EXPECT_EQ(flagFileName(7, 'P'), "PLYR007.P");
    EXPECT_EQ(flagFileName(12, 'C'), "PLYR012.C");
    EXPECT_EQ(flagFileName(200, '!'), "PLYR200.!");
}

TEST_F(DailyFlagsTest, FlagsOfAddsTheBitOfEachKnownFirstExtensionCharacter) {
    // Player 4 gets two bits: X is no known flag, and the name without an extension adds nothing.
    // PLYR040 must not be taken for player 4.
    touch({"PLYR004.P", "PLYR004.C", "PLYR004.X", "PLYR005.B", "PLYR040.!", "PLYR004"});
    EXPECT_EQ(flagsOf(fs, 4), kFlagProtection | kFlagCloak);
    EXPECT_EQ(flagsOf(fs, 5), kFlagBribe);
    EXPECT_EQ(flagsOf(fs, 40), kFlagTestMode);
    EXPECT_EQ(flagsOf(fs, 6), 0);
}

TEST_F(DailyFlagsTest, FlagsOfMatchesNamesWhateverTheirCase) {
    // "Cloak" counts by its first letter, like a plain C.
    touch({"plyr009.b", "Plyr009.Cloak", "PLYR009.p"});
    EXPECT_EQ(flagsOf(fs, 9), kFlagBribe | kFlagCloak | kFlagProtection);
}

TEST_F(DailyFlagsTest, CreateMakesOneEmptyFileEvenWhenItExists) {
    ASSERT_TRUE(createFlagFile(fs, 7, 'P'));
    ASSERT_TRUE(createFlagFile(fs, 7, 'P'));
    EXPECT_EQ(files(), std::vector<std::string>{"PLYR007.P"});
    EXPECT_EQ(dir.read("PLYR007.P"), "");
    EXPECT_EQ(flagsOf(fs, 7), kFlagProtection);
}

TEST_F(DailyFlagsTest, CreateFailsWhenTheFileCannotBeMade) {
    // The file system's root does not exist, so no file can be created in it.
    PosixFileSystem missing{dir.file("no-such-directory")};
    EXPECT_FALSE(createFlagFile(missing, 7, 'C'));
}

TEST_F(DailyFlagsTest, ClearAllRemovesEveryFlagFileAndNothingElse) {
    // The lower-case name must go too, while both ZARN files stay.
    touch({"PLYR004.P", "plyr017.c", "PLYR200.!", "ZARN.DAT", "ZARN.LOG"});
    clearAllFlags(fs);
    EXPECT_EQ(files(), (std::vector<std::string>{"ZARN.DAT", "ZARN.LOG"}));
    clearAllFlags(fs);  // none left: nothing happens
    EXPECT_EQ(files().size(), 2u);
}

}  // namespace
}  // namespace vex
