// The record layouts: explicit little-endian fields at their offsets, raw text fields kept whole.
#include "common/records.h"

#include <gtest/gtest.h>

namespace vex {
namespace {

// The name fills bytes 0 to 35 and the sector bytes 36 and 37. Each goods block then takes seven
// bytes, three 16-bit numbers and one letter, so the blocks begin at 38, 45 and 52. Their odd
// length is what moves organics, owner (59) and credits (61) to odd offsets, which a layout with
// alignment padding would not give.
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
    // The first alias must be longer than the second: Bob and its NUL overwrite bytes 0 to 3, so
    // bytes 4 and 5 still hold the l and o of long.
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
    // Whole arrays are compared because text() stops at the NUL and would not show a lost tail.
    EXPECT_EQ(back.alias.bytes, p.alias.bytes);
}

// Every numeric field sits at its offset, low byte first; decoding the bytes gives the record back.
template <typename Record>
void expectFieldsAt(const Record& r, std::initializer_list<std::pair<std::size_t, uint16_t>> at) {
    // Each offset stands for two bytes, so offset + 1 must still lie below kSize. Values whose two
    // bytes differ, such as 0x0102, make a swapped byte order fail.
    std::array<uint8_t, Record::kSize> raw{};
    r.encode(raw);
    for (auto [offset, value] : at) {
        EXPECT_EQ(raw[offset], value & 0xFF) << "offset " << offset;
        EXPECT_EQ(raw[offset + 1], value >> 8) << "offset " << offset;
    }
    Record back;
    back.decode(raw);
    // Comparing the whole record also covers the text fields, which the offset list leaves out.
    EXPECT_EQ(back, r);
}

TEST(Records, PlayerFieldsAtTheirOffsets) {
    PlayerRecord p;
    p.realName = TextField::padded("Jo Caller");
    p.alias = TextField::padded("Jo");
    p.sector = 0x0102;
    p.fighters = 0x0304;
    p.mines = 0x0506;
    p.holds = 0x0708;
    p.turns = 0x090A;
    p.lastPlayed = 0x0305;
    p.credits = 0xFFFE;
    p.ore = 0x1112;
    p.organics = 0x1314;
    p.equipment = 0x1516;
    expectFieldsAt(p, {{72, 0x0102},
                       {74, 0x0304},
                       {76, 0x0506},
                       {78, 0x0708},
                       {80, 0x090A},
                       {82, 0x0305},
                       {84, 0xFFFE},
                       {86, 0x1112},
                       {88, 0x1314},
                       {90, 0x1516}});
    std::array<uint8_t, PlayerRecord::kSize> raw{};
    p.encode(raw);
    // The explicit length 10 brings the NUL into the comparison; built from the literal alone, the
    // string would end after nine characters.
    EXPECT_EQ(std::string(raw.begin(), raw.begin() + 10), std::string("Jo Caller\0", 10));
    EXPECT_EQ(std::string(raw.begin() + 36, raw.begin() + 39), std::string("Jo\0", 3));
}

TEST(Records, SectorFieldsAtTheirOffsets) {
    SectorRecord s;
    s.warps = {0x0001, 0x0203, 0x00C8};
    s.planet = 3;
    s.port = 0x0132;
    s.fighters = 0x8000;
    s.fightersOwner = 4;
    s.mines = 0x00FF;
    s.minesOwner = 0x0100;
    s.owner = 200;
    // No text field comes first here, so the numbers start at 0 and run on in steps of two.
    expectFieldsAt(s, {{0, 0x0001},
                       {2, 0x0203},
                       {4, 0x00C8},
                       {6, 3},
                       {8, 0x0132},
                       {10, 0x8000},
                       {12, 4},
                       {14, 0x00FF},
                       {16, 0x0100},
                       {18, 200}});
}

TEST(Records, PlanetFieldsAtTheirOffsets) {
    PlanetRecord p;
    p.name = TextField::padded("Earth");
    p.owner = 1;
    p.ore = 0x0203;
    p.organics = 0x0405;
    p.equipment = 0x0607;
    p.oreDaily = 0x0809;
    p.organicsDaily = 0x0A0B;
    p.equipmentDaily = 0x0C0D;
    p.fighters = 0x0E0F;
    p.fightersDaily = 0x1011;
    p.mines = 0x1213;
    p.minesDaily = 0x1415;
    p.sector = 0x1617;
    p.credits = 0xFFFF;
    // Stocks and daily figures of the three goods sit in two groups (38 to 42, then 44 to 48),
    // while fighters and mines are each followed directly by their daily figure.
    expectFieldsAt(p, {{36, 1},
                       {38, 0x0203},
                       {40, 0x0405},
                       {42, 0x0607},
                       {44, 0x0809},
                       {46, 0x0A0B},
                       {48, 0x0C0D},
                       {50, 0x0E0F},
                       {52, 0x1011},
                       {54, 0x1213},
                       {56, 0x1415},
                       {58, 0x1617},
                       {60, 0xFFFF}});
}

}  // namespace
}  // namespace vex
