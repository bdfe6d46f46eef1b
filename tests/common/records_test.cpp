// The record layouts: explicit little-endian fields at their offsets, raw text fields kept whole.
#include "common/records.h"

#include <gtest/gtest.h>

namespace vex {
namespace {

TEST(Records, PortFieldsAfterTheFirstBlockSitAtOddOffsets) {
    PortRecord port;
    port.name = TextField::padded("Federation HQ");
    port.sector = 0x1234;
    port.ore = {9500, 10, 950, 'B'};
    port.organics = {9500, 7, 950, 'S'};
    port.equipment = {1, 2, 3, 'S'};
    port.owner = 1;
    port.credits = 0xBEEF;
    std::array<uint8_t, PortRecord::kSize> raw{};
    port.encode(raw);
    EXPECT_EQ(raw[36], 0x34);
    EXPECT_EQ(raw[37], 0x12);
    EXPECT_EQ(raw[44], 'B');
    EXPECT_EQ(raw[45], 9500 & 0xFF);
    EXPECT_EQ(raw[52], 1);
    EXPECT_EQ(raw[58], 'S');
    EXPECT_EQ(raw[59], 1);
    EXPECT_EQ(raw[61], 0xEF);
    EXPECT_EQ(raw[62], 0xBE);
    PortRecord back;
    back.decode(raw);
    EXPECT_EQ(back, port);
}

TEST(Records, TextFieldKeepsTheBytesAfterItsNul) {
    PlayerRecord p;
    p.alias = TextField::padded("Old long alias name");
    p.alias.assign("Bob");
    EXPECT_EQ(p.alias.text(), "Bob");
    std::array<uint8_t, PlayerRecord::kSize> raw{};
    p.encode(raw);
    EXPECT_EQ(raw[36 + 3], 0);
    EXPECT_EQ(raw[36 + 4], 'l');  // what followed the NUL is kept
    EXPECT_EQ(raw[36 + 5], 'o');
    PlayerRecord back;
    back.decode(raw);
    EXPECT_EQ(back.alias.bytes, p.alias.bytes);
}

}  // namespace
}  // namespace vex
