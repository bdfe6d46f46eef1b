// The generator's file access: whole records per write, and errors that name the file.
#include "init/record_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/fake_platform.h"

namespace vex {
namespace {

using test::TempDir;

// Gives the message of a FileError, or "no error" if the action returns. Other exceptions pass
// through and fail the test.
std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const FileError& e) {
        return e.what();
    }
    return "no error";
}

TEST(RecordOutput, CreatesEmptyAndAppendsWholeRecords) {
    TempDir dir;
    dir.write("A.DAT", "old contents");
    // Opening alone must empty the file, which the next line checks before anything is written.
    RecordOutput out(dir.path(), "A.DAT");
    EXPECT_EQ(dir.read("A.DAT"), "");
    const uint8_t one[] = {1, 2, 3}, two[] = {0, 0x20, 0xFF};
    out.write(one);
    out.write(two);
    out.close();
    // The length is given because the bytes include a NUL, where a plain literal would end. NUL,
    // blank and 0xFF must arrive unchanged.
    EXPECT_EQ(dir.read("A.DAT"), std::string("\x01\x02\x03\x00\x20\xFF", 6));
}

TEST(RecordOutput, ErrorsNameTheFileAndTheReason) {
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("SUB").c_str(), 0755), 0);
    dir.write("SUB/X", "x");
    EXPECT_EQ(errorOf([&] { RecordOutput(dir.path(), "SUB"); }),
              "cannot create SUB: Is a directory");
    EXPECT_EQ(errorOf([&] { RecordOutput(dir.path() + "/NONE", "A.DAT"); }),
              "cannot create A.DAT: No such file or directory");
    EXPECT_EQ(errorOf([&] { deleteFile(dir.path(), "SUB"); }), "cannot delete SUB: Is a directory");
    // On Linux this device opens normally but refuses each write as if the disk were full. The
    // error must come from the write itself, not only at closing.
    RecordOutput full("/dev", "full");
    const uint8_t record[20] = {};
    EXPECT_EQ(errorOf([&] { full.write(record); }), "cannot write full: No space left on device");
}

// A file that is already gone counts as deleted, so callers need not check first.
TEST(RecordOutput, DeletingAMissingFileIsNoError) {
    TempDir dir;
    EXPECT_EQ(errorOf([&] { deleteFile(dir.path(), "GONE.DAT"); }), "no error");
    dir.write("HERE.DAT", "x");
    deleteFile(dir.path(), "HERE.DAT");
    EXPECT_FALSE(dir.exists("HERE.DAT"));
}

}  // namespace
}  // namespace vex
