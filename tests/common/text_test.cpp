// Digit templates, number parsing and name comparison.
#include "common/text.h"

#include <gtest/gtest.h>

namespace vex {
namespace {

TEST(DigitTemplates, FillExactlyTheirWidthAndGrowForWiderValues) {
    struct Case {
        std::string (*format)(uint32_t);
        uint32_t value;
        const char* expected;
    };
    // putNumber2 works on value & 0xFF: 300 - 256 gives 44, while 255 stays as it is and needs
    // three digits. The wider templates keep the value and grow, as 1000 does in three places.
    const Case cases[] = {
        {putNumber2, 0, " 0"},        {putNumber2, 5, " 5"},        {putNumber2, 42, "42"},
        {putNumber2, 300, "44"},   // low 8 bits only
        {putNumber2, 255, "255"},  // wider than two digits: shown in full
        {putNumber2Zero, 7, "07"},    {putNumber2Zero, 0, "00"},    {putNumber2Zero, 59, "59"},
        {putNumber2Zero, 100, "100"}, {putNumber3, 0, "  0"},       {putNumber3, 42, " 42"},
        {putNumber3, 999, "999"},     {putNumber3, 1000, "1000"},   {putNumber4, 305, " 305"},
        {putNumber4, 9, "   9"},      {putNumber4, 10000, "10000"}, {putNumber4, 65535, "65535"},
        {putNumber5, 0, "    0"},     {putNumber5, 100, "  100"},   {putNumber5, 65535, "65535"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.format(c.value), c.expected) << c.value;
}

TEST(DigitTemplates, FillTemplateFillsEachRunInOrder) {
    EXPECT_EQ(fillTemplate("sector ###", {42}), "sector  42");
    // Values are taken left to right, one for each run, and the run's length sets the width: 1500
    // in five places gets one leading blank, and so does 7 in two.
    EXPECT_EQ(fillTemplate("##### credits, ## holds", {1500, 7}), " 1500 credits,  7 holds");
    EXPECT_EQ(fillTemplate("## of ##", {300, 1}), "44 of  1");  // a run of two keeps 8 bits
    EXPECT_EQ(fillTemplate("[####]", {123456}), "[123456]");    // the field grows
    EXPECT_EQ(fillTemplate("# and ###", {3}), "3 and ###");     // no value left: kept
    EXPECT_EQ(fillTemplate("no runs", {1, 2}), "no runs");
}

TEST(ParseNumber, ReadsTheLeadingDigitsAndSaturates) {
    struct Case {
        const char* text;
        uint16_t expected;
    };
    // Parsing needs a digit first, so a leading blank or minus gives 0. Saturation also depends on
    // the digit count: 00012 has five digits and gives 12, while 000001 has six and gives 65535
    // although its value is 1.
    const Case cases[] = {
        {"", 0},           {" 12", 0},        {"-5", 0},        {"12abc", 12},    {"7", 7},
        {"00012", 12},     {"30\r\n", 30},    {"65535", 65535}, {"65536", 65535}, {"99999", 65535},
        {"123456", 65535}, {"000001", 65535}, {"1 2", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(parseNumber(c.text), c.expected) << c.text;
}

TEST(SameName, FoldsOnlyLettersAndStopsAtTheFirstControlByte) {
    struct Case {
        std::string a, b;
        bool same;
    };
    // [ and { are 0x20 apart, just like a letter's two cases, so folding by that bit alone would
    // match them. The NUL case passes a length of 7, since a plain literal would end at the NUL
    // and leave the old tail untested.
    const Case cases[] = {
        {"Bob Smith", "BOB SMITH", true},
        {"bob smith", "Bob Smith", true},
        {"Bob", "Bobby", false},
        {"Bobby", "Bob", false},
        {"Bob\r\n", "bob", true},
        {std::string("Bob\0old", 7), "BOB", true},
        {"Bob Smith", "Bob  Smith", false},
        {"[x]", "{x}", false},  // only a-z are taken as A-Z
        {"", "", true},
        {"", "A", false},
    };
    for (const Case& c : cases) EXPECT_EQ(sameName(c.a, c.b), c.same) << c.a << " / " << c.b;
}

}  // namespace
}  // namespace vex
