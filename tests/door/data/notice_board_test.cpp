// The notice board ZARN.NTC: the bytes of its header and slots, what a reader refuses, and a
// file that never grows however many notices are posted and however few are read.
#include "door/data/notice_board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "common/journal_format.h"
#include "door/platform/platform_posix.h"
#include "tests/support/fake_platform.h"

namespace vex {
namespace {

using notices::kFileSize;
using notices::kSlotCount;

// The number 1 does not outlast a post, since NoticeBoard::post puts the board's next number into
// the notice it is given.
Notice talk(std::string text, uint16_t to = 7) {
    return {1, NoticeKind::Talk, Addressee::Player, to, 9, std::move(text)};
}

TEST(NoticeBoard, ASlotAndTheHeaderHoldTheirFieldsWhereTheLayoutSays) {
    Notice n{0x01020304, NoticeKind::Harm, Addressee::Sector, 0x0115, 0x00C8, "Bob ran into it."};
    const auto slot = encodeNotice(n);
    const std::string text = "Bob ran into it.";
    // Numbers go low byte first, so 0x0115 is stored as 15 01. Byte 10 is the text length, 16
    // here, and the text starts at byte 12.
    std::array<uint8_t, 12> head = {
        0x04, 0x03, 0x02, 0x01, 2, 2, 0x15, 0x01, 0xC8, 0x00, static_cast<uint8_t>(text.size()), 0};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), slot.begin()));
    EXPECT_EQ(std::string(slot.begin() + 12, slot.begin() + 12 + text.size()), text);
    EXPECT_TRUE(std::all_of(slot.begin() + 12 + text.size(), slot.begin() + 120,
                            [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(decodeNotice(slot), n);

    const auto header = encodeNoticeHeader(0x0A0B0C0D);
    EXPECT_EQ(std::string(header.begin(), header.begin() + 8), "ZARNNTC1");
    EXPECT_EQ(header[8], 0x0D);
    EXPECT_EQ(header[11], 0x0A);
    EXPECT_EQ(decodeNoticeHeader(header), 0x0A0B0C0Du);
}

TEST(NoticeBoard, OnlyAWholeSlotOrHeaderIsRead) {
    const auto slot = encodeNotice(talk("hello"));
    // One bit is flipped in the number, kind, length, text, last padding byte and last checksum
    // byte in turn. In the length it would turn 5 into 69.
    for (std::size_t at : {0u, 4u, 10u, 12u, 119u, 127u}) {
        SCOPED_TRACE(at);
        auto torn = slot;
        torn[at] ^= 0x40;
        EXPECT_FALSE(decodeNotice(torn));
    }
    EXPECT_FALSE(decodeNotice(std::span(slot).first(100)));
    auto header = encodeNoticeHeader(5);
    // The 5 is stored as 05 00 00 00 from byte 8, so without a check this header would read as
    // 261.
    header[9] = 1;
    EXPECT_FALSE(decodeNoticeHeader(header));
}

TEST(NoticeBoard, ATextKeepsOnlyPrintableBytesAndIsCut) {
    struct Case {
        std::string in;
        std::string out;
    };
    // An escape sequence loses its ESC but keeps its printable rest. The literals are split
    // because a hex escape takes in every hex digit after it: \x07 joined to b would be the one
    // byte 0x7b.
    const Case cases[] = {
        {"plain words", "plain words"},
        {"a\x01\x07"
         "b\r\nc\x1b[31md",
         "abc[31md"},
        {"\x7f"
         "del\x80\x8f\x9f"
         "codes\xff\xa0",
         "delcodes"},
        {std::string(200, 'x'), std::string(notices::kTextMax, 'x')},
    };
    for (const Case& tc : cases) {
        EXPECT_EQ(noticeText(tc.in), tc.out);
        EXPECT_EQ(decodeNotice(encodeNotice(talk(tc.in)))->text, tc.out);
    }
    // A slot that something else wrote, whole but with such bytes, reaches no screen with them.
    auto slot = encodeNotice(talk("abcd"));
    slot[13] = 0x1b;
    slot[14] = 0x85;
    // The checksum covers the first 120 bytes and is made again here, low byte first; otherwise
    // decodeNotice would refuse the slot instead of dropping the two bad bytes, b and c before.
    const uint64_t sum = journal::checksum(std::span(slot).first(120));
    for (int i = 0; i < 8; ++i) slot[120 + i] = static_cast<uint8_t>(sum >> (8 * i));
    EXPECT_EQ(decodeNotice(slot)->text, "ad");
}

// Writer and reader are separate boards on one directory, so what the reader sees has to come
// through the file.
class Board : public ::testing::Test {
  protected:
    test::TempDir dir;
    PosixFileSystem fs{dir.path()};
    NoticeBoard writer{fs};
    NoticeBoard reader{fs};
    void SetUp() override {
        ASSERT_TRUE(writer.open());
        ASSERT_TRUE(reader.open());
    }
    void post(int count, std::string prefix = "n") {
        for (int i = 0; i < count; ++i) {
            Notice n = talk(prefix + std::to_string(i));
            ASSERT_TRUE(writer.post(n));
        }
    }
};

TEST_F(Board, NoticesAreNumberedAndReadOnceInOrder) {
    EXPECT_EQ(reader.newest(), 0u);
    post(3);
    EXPECT_EQ(reader.newest(), 3u);
    const std::vector<Notice> got = reader.since(0, 3);
    ASSERT_EQ(got.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(got[i].number, i + 1);
        EXPECT_EQ(got[i].text, "n" + std::to_string(i));
    }
    // The first argument is the last number already read, so this gives notices 2 and 3.
    EXPECT_EQ(reader.since(1, 3).size(), 2u);
    EXPECT_TRUE(reader.since(3, 3).empty());
}

TEST_F(Board, AReaderThatFallsBehindGetsWhatTheBoardStillHoldsAndTheFileNeverGrows) {
    // Older notices are overwritten five times over. With K slots the newest is 5K+3, so the
    // oldest one left is 4K+4.
    post(5 * kSlotCount + 3);
    EXPECT_EQ(std::filesystem::file_size(dir.file(kNoticeFile)), kFileSize);
    const uint32_t newest = *reader.newest();
    EXPECT_EQ(newest, 5 * kSlotCount + 3);
    const std::vector<Notice> got = reader.since(0, newest);
    ASSERT_EQ(got.size(), kSlotCount);
    EXPECT_EQ(got.front().number, newest - kSlotCount + 1);
    EXPECT_EQ(got.back().number, newest);
}

TEST_F(Board, AHeaderWrittenOverGoesOnFromTheNewestSlot) {
    post(70);
    // The ten bytes cover the eight-byte mark and half of the number. The reader then gets no
    // value, not the 0 of an empty board, and the writer can find 70 only from the slots.
    dir.write(kNoticeFile, std::string(10, 'x') + dir.read(kNoticeFile).substr(10));
    EXPECT_FALSE(reader.newest());
    Notice n = talk("after");
    ASSERT_TRUE(writer.post(n));
    EXPECT_EQ(n.number, 71u);
    EXPECT_EQ(reader.newest(), 71u);
    EXPECT_EQ(reader.since(70, 71).at(0).text, "after");
}

}  // namespace
}  // namespace vex
