// The 36-byte text fields of the record files.
#include "common/text_field.h"

#include <gtest/gtest.h>

namespace vex {
namespace {

TEST(TextField, AssignCopiesUpToTheFirstControlByteAndAtMost35Characters) {
    TextField f = TextField::padded("");
    f.assign("Zed\r\nrest");
    EXPECT_EQ(f.text(), "Zed");
    EXPECT_EQ(f.bytes[3], 0);
    EXPECT_EQ(f.bytes[4], ' ');  // the generator's blanks stay behind the NUL

    f.assign(std::string(40, 'x'));
    EXPECT_EQ(f.text(), std::string(35, 'x'));
    EXPECT_EQ(f.bytes[35], 0);
}

TEST(TextField, ReaderStopsAtAnyByteBelowBlank) {
    TextField f;
    const std::string raw = std::string("Ab\x01") + "cd";
    std::copy(raw.begin(), raw.end(), f.bytes.begin());
    EXPECT_EQ(f.text(), "Ab");
    f.bytes.fill('y');  // no NUL at all: the whole 36 bytes
    EXPECT_EQ(f.text(), std::string(36, 'y'));
}

TEST(TextField, PaddedIsTheTextANulAndBlanks) {
    TextField f = TextField::padded("Sun");
    std::array<uint8_t, 36> expected;
    expected.fill(' ');
    expected[0] = 'S';
    expected[1] = 'u';
    expected[2] = 'n';
    expected[3] = 0;
    EXPECT_EQ(f.bytes, expected);
}

}  // namespace
}  // namespace vex
