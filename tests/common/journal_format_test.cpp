// The journal's layout: the bytes of its header and slots, which image a reader takes, and which
// universe a journal belongs to.
#include "common/journal_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vex::journal {
namespace {

// Journals are encoded piece by piece into a JournalBytes, then read back through readJournal(),
// which sees them only through the reader callback. The header gives the generation and the slot
// size, the slots hold images, and a separate mark tells of a transaction at work. From these the
// tests check which image is chosen and whether rollsBack() wants it restored. Other tests fix the
// exact bytes, the parsing of boot ids, the slot size and the match between a journal and a sector
// file.
std::vector<uint8_t> bytesOf(const std::string& s) {
    return {s.begin(), s.end()};
}

// A journal file in memory, read as the game and the checker read it.
struct JournalBytes {
    std::vector<uint8_t> data;
    int reads = 0;
    bool refuse = false;

    // Writing past the end grows the data with zeros, so parts can be put at their offsets in any
    // order, and a slot never written reads as zeros or as the end of the file.
    void put(uint64_t at, std::span<const uint8_t> bytes) {
        if (data.size() < at + bytes.size()) data.resize(at + bytes.size());
        std::memcpy(data.data() + at, bytes.data(), bytes.size());
    }
    // The callback keeps a pointer to this object, which must outlive it. It answers as a file
    // read would: -1 on failure, 0 at or past the end, and otherwise the bytes copied, which can
    // be fewer than asked for.
    ReadAt reader() {
        return [this](uint64_t at, std::span<uint8_t> out) -> long {
            ++reads;
            if (refuse) return -1;
            if (at >= data.size()) return 0;
            const std::size_t n = std::min<std::size_t>(out.size(), data.size() - at);
            std::memcpy(out.data(), data.data() + at, n);
            return static_cast<long>(n);
        };
    }
};

// The files stand in the order players, sectors, planets, ports. Planets are left empty so that a
// file without content is covered too.
Image image(uint32_t generation, uint32_t sequence, const std::string& players) {
    return {generation,
            sequence,
            {bytesOf(players), bytesOf("sectors"), {}, bytesOf("ports")},
            {"PLYR007.P"}};
}

// Not all zeros, since that would count as no boot known; the differing first and last bytes show
// that the order is kept.
constexpr BootId kBoot{0x3f, 0x1c, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x9a};

TEST(JournalFormat, HeaderAndSlotBytesAreAsDocumented) {
    const auto header = encodeHeader({7, 0x10000, kBoot});
    ASSERT_EQ(header.size(), 40u);
    const std::string start(header.begin(), header.begin() + 32);
    // Eight bytes of magic, the generation 7 and the slot size 0x10000, each as four bytes with
    // the lowest first, then the 16 of the boot id. The length is passed because the text holds
    // zero bytes, at which a plain literal would end.
    EXPECT_EQ(start, std::string("ZARNJNL2\x07\0\0\0\0\0\x01\0\x3f\x1c\0\0\0\0\0\0"
                                 "\0\0\0\0\0\0\0\x9a",
                                 32));
    EXPECT_EQ(decodeHeader(header), (Header{7, 0x10000, kBoot}));
    const auto mark = encodeAtWork(7);
    EXPECT_EQ(std::string(mark.begin(), mark.end()), std::string("\x07\0\0\0", 4));

    const auto slot = encodeImage(image(7, 3, "ab"));
    // Head, then ZARN.DAT (2 bytes), SECTORS.DAT (7), PLANETS.DAT (none) and PORTS.DAT (5), and
    // the one daily flag file.
    const std::string head(slot.begin(), slot.begin() + 24);
    // After the magic come generation 7, sequence 3 and the payload's length, 0x2c or 44: four
    // files with a 4-byte length each (6 + 11 + 4 + 9), a 4-byte count of flag files, and 10 for
    // the one name with its length byte.
    EXPECT_EQ(head, std::string("ZARNIMG1\x07\0\0\0\x03\0\0\0\x2c\0\0\0\0\0\0\0", 24));
    const std::string payload(slot.begin() + 24, slot.end() - 8);
    EXPECT_EQ(payload, std::string("\x02\0\0\0ab\x07\0\0\0sectors\0\0\0\0\x05\0\0\0ports"
                                   "\x01\0\0\0\x09PLYR007.P",
                                   44));
    // 24 bytes of head, 44 of payload and the 8 at the end make 76.
    EXPECT_EQ(slot.size(), encodedSize(image(7, 3, "ab")));
}

TEST(JournalFormat, AHeaderNotWholeIsNoHeader) {
    auto header = encodeHeader({2, 0x10000, kBoot});
    // One place in the magic, the generation and the slot size, then the first and last bytes of
    // the boot id and of the checksum. A single flipped bit in any of them must be noticed.
    for (std::size_t at : {0u, 8u, 12u, 16u, 31u, 32u, 39u}) {
        SCOPED_TRACE(at);
        auto changed = header;
        changed[at] ^= 0x40;
        EXPECT_FALSE(decodeHeader(changed));
    }
    EXPECT_FALSE(decodeHeader(std::span(header).first(39)));
    EXPECT_FALSE(decodeHeader(encodeHeader({2, 1000})));  // slots not in whole pages
}

// The reader takes the whole slot of the header's generation with the higher sequence number.
TEST(JournalFormat, TheImageIsTheNewestWholeSlotOfTheGeneration) {
    const Header header{5, 0x10000};
    struct Case {
        const char* what;
        Image slot0, slot1;
        int tear;  // a byte of this slot changed afterwards (-1: none)
        int expected;
    };
    // The generation counts before the sequence number: sequence 9 of generation 4 loses to
    // sequence 2 of generation 5. A torn newer slot falls back to the older one, but never to a
    // slot of another generation.
    const Case cases[] = {
        {"newer second", image(5, 1, "a"), image(5, 2, "b"), -1, 1},
        {"newer first", image(5, 4, "a"), image(5, 3, "b"), -1, 0},
        {"newer torn", image(5, 1, "a"), image(5, 2, "b"), 1, 0},
        {"older of a past generation", image(4, 9, "a"), image(5, 2, "b"), -1, 1},
        {"both of a past generation", image(4, 1, "a"), image(4, 2, "b"), -1, -1},
        {"the only one torn", image(5, 1, "a"), image(4, 2, "b"), 0, -1},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.what);
        JournalBytes j;
        j.put(0, encodeHeader(header));
        j.put(slotOffset(header, 0), encodeImage(tc.slot0));
        j.put(slotOffset(header, 1), encodeImage(tc.slot1));
        // Byte 30 lies past the 24-byte head, so the damage is in the payload while the generation
        // and sequence still look right.
        if (tc.tear >= 0) j.data[slotOffset(header, tc.tear) + 30] ^= 1;
        const Contents c = readJournal(j.reader());
        EXPECT_FALSE(c.unreadable);
        ASSERT_EQ(c.header, header);
        EXPECT_EQ(c.slot, tc.expected);
        if (tc.expected >= 0) {
            ASSERT_TRUE(c.image);
            EXPECT_EQ(*c.image, tc.expected == 0 ? tc.slot0 : tc.slot1);
        } else {
            EXPECT_FALSE(c.image);
        }
    }
}

TEST(JournalFormat, AnEmptyFileOrRefusedReadHoldsNothing) {
    JournalBytes empty;
    // A file without bytes is a journal without a header, not a failed read; the two must stay
    // apart in the result.
    Contents c = readJournal(empty.reader());
    EXPECT_FALSE(c.unreadable);
    EXPECT_FALSE(c.header);

    JournalBytes refused;
    refused.put(0, encodeHeader({1, 0x10000}));
    // The header underneath is whole, so only the refused read can make the result unreadable.
    refused.refuse = true;
    c = readJournal(refused.reader());
    EXPECT_TRUE(c.unreadable);
    EXPECT_FALSE(c.image);
}

// A transaction at work rolls back in the same boot; after a new start of the system (or one
// not known) the image always does, as only the image was sure to be on the disk.
TEST(JournalFormat, TheMarkAndTheBootTellWhetherTheFilesGoBack) {
    constexpr BootId kLater{0x77};
    struct Case {
        const char* what;
        BootId written;  // in the header
        bool image;      // the journal has one
        uint32_t mark;   // at kAtWorkOffset
        std::optional<BootId> now;
        bool atWork, rollsBack;
    };
    // The header's generation is 9, so only a mark of 9 means work under way; 8 is left over from
    // before. Two empty boot ids are equal but still count as not known, so the image goes back.
    // Without an image nothing can go back, even with the mark set and a new boot.
    const Case cases[] = {
        {"same boot, nobody at work", kBoot, true, 0, kBoot, false, false},
        {"same boot, at work", kBoot, true, 9, kBoot, true, true},
        {"a mark of an earlier generation", kBoot, true, 8, kBoot, false, false},
        {"a new boot, nobody at work", kBoot, true, 0, kLater, false, true},
        {"a new boot, at work", kBoot, true, 9, kLater, true, true},
        {"the boot not known now", kBoot, true, 0, std::nullopt, false, true},
        {"no boot written", BootId{}, true, 0, BootId{}, false, true},
        {"no image", kBoot, false, 9, kLater, true, false},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.what);
        const Header header{9, 0x10000, tc.written};
        JournalBytes j;
        j.put(0, encodeHeader(header));
        // The mark has its own place outside the header, so writing it leaves the header's
        // checksum valid.
        j.put(kAtWorkOffset, encodeAtWork(tc.mark));
        if (tc.image) j.put(slotOffset(header, 0), encodeImage(image(9, 1, "a")));
        const Contents c = readJournal(j.reader());
        EXPECT_EQ(c.atWork, tc.atWork);
        EXPECT_EQ(rollsBack(c, tc.now), tc.rollsBack);
    }
}

// A journal of the first layout (no boot, no mark) is read with its image, which always goes back.
TEST(JournalFormat, AHeaderOfTheFirstLayoutIsReadAsOfABootNotKnown) {
    std::string first("ZARNJNL1\x04\0\0\0\0\0\x01\0", 16);
    // The old header is 16 bytes followed by their checksum, lowest byte first. It is built by
    // hand because encodeHeader() writes the newer layout.
    const uint64_t sum = checksum(bytesOf(first));
    for (int i = 0; i < 8; ++i) first += static_cast<char>(sum >> (8 * i));
    first += std::string(8, '\0');
    JournalBytes j;
    j.put(0, bytesOf(first));
    // Only the second slot is filled; the first is all zeros and must be passed over.
    j.put(slotOffset(Header{4, 0x10000}, 1), encodeImage(image(4, 2, "a")));
    const Contents c = readJournal(j.reader());
    EXPECT_EQ(c.header, (Header{4, 0x10000, BootId{}}));
    EXPECT_EQ(c.slot, 1);
    EXPECT_FALSE(c.atWork);
    EXPECT_TRUE(rollsBack(c, kBoot));
}

TEST(JournalFormat, ABootIdIsReadAsTheKernelWritesIt) {
    const BootId id{0x3f, 0x1c, 0x5e, 0x01, 0xaa, 0xbb, 0x4c, 0x0d,
                    0x9e, 0x8f, 0x00, 0x11, 0x22, 0x33, 0x44, 0x9a};
    struct Case {
        const char* text;
        std::optional<BootId> id;
    };
    // A trailing newline and capital digits are accepted, but the hyphens must stand in their
    // places: the text with a single leading hyphen has all 32 digits and is refused. All zeros is
    // refused too, as that value means no boot known.
    const Case cases[] = {
        {"3f1c5e01-aabb-4c0d-9e8f-00112233449a\n", id},
        {"3F1C5E01-AABB-4C0D-9E8F-00112233449A", id},
        {"3f1c5e01-aabb-4c0d-9e8f-00112233449", std::nullopt},    // a digit short
        {"3f1c5e01-aabb-4c0d-9e8f-00112233449a0", std::nullopt},  // one more
        {"3f1c5e01-aabb-4c0d-9e8f-0011223344xa", std::nullopt},
        {"-3f1c5e01aabb4c0d9e8f00112233449a", std::nullopt},
        {"00000000-0000-0000-0000-000000000000", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.text);
        EXPECT_EQ(parseBootId(tc.text), tc.id);
    }
    // This needs a system that gives a boot id. It must be the same on each call, or journals of
    // the running boot would look like those of an earlier one.
    const auto running = systemBootId();
    ASSERT_TRUE(running);
    EXPECT_EQ(systemBootId(), running);
}

TEST(JournalFormat, SlotsHoldImagesTwiceAsBigInWholePages) {
    const Image small{0, 0, {bytesOf("x"), {}, {}, {}}, {}};
    // Twice this small image would fit in one page, so 16 pages is the least a slot gets.
    EXPECT_EQ(slotSizeFor(small), 16u * 4096);
    const Image big{0, 0, {std::vector<uint8_t>(100000), {}, {}, {}}, {"PLYR004.C"}};
    // The image takes 100062 bytes, twice that is 200124, and the next whole page ends at 200704,
    // or 49 pages. The three checks together allow no other size.
    const uint32_t size = slotSizeFor(big);
    EXPECT_EQ(size % 4096, 0u);
    EXPECT_GE(size, 2 * encodedSize(big));
    EXPECT_LT(size, 2 * encodedSize(big) + 4096);
}

TEST(JournalFormat, AJournalBelongsToTheUniverseWithItsWarps) {
    // Three sectors of 20 bytes; the warps are each record's first 6 bytes.
    std::vector<uint8_t> sectors(60);
    for (std::size_t i = 0; i < sectors.size(); ++i) sectors[i] = static_cast<uint8_t>(i);
    auto withByte = [&](std::size_t at, uint8_t v) {
        auto s = sectors;
        s[at] = v;
        return s;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        bool same;
    };
    // Byte 30 is the eleventh of record 1, past its warps, so the universe is the same; byte 44 is
    // the fifth of record 2, within them. A longer file is compared only over the records both
    // have, but record 0 alone, or no record, is not enough to call them the same.
    const Case cases[] = {
        {"the same", sectors, true},
        {"forces changed", withByte(30, 99), true},
        {"a warp changed", withByte(44, 99), false},
        {"a record more",
         [&] {
             auto s = sectors;
             s.resize(80, 7);
             return s;
         }(),
         true},
        {"sector 0 only", std::vector<uint8_t>(sectors.begin(), sectors.begin() + 20), false},
        {"empty", {}, false},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.what);
        EXPECT_EQ(sameUniverse(sectors, tc.file), tc.same);
    }
}

}  // namespace
}  // namespace vex::journal
