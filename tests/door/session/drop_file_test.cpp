// The drop file: lines by their line feeds, the port, the graphics mode, the minutes, the name.
#include "door/session/drop_file.h"

#include <gtest/gtest.h>

#include "tests/support/fake_platform.h"

namespace vex {
namespace {

std::string withLine(int n, const std::string& text) {
    std::string lines[12] = {"BBS", "SYSOP", "SYSOP", "COM1", "19200 BAUD,N,8,1",
                             "0",   "Ann",   "Lee",   "TOWN", "1",
                             "100", "45"};
    lines[n - 1] = text;
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

TEST(DropFile, ReadsTheFieldsOfAWellFormedFile) {
    DropFile d(test::dropFileText("Ann", "Lee", 2, 1, 45));
    EXPECT_EQ(d.lineCount(), 12);
    EXPECT_EQ(d.comPort(), 1);
    EXPECT_EQ(d.ansi(), true);
    EXPECT_EQ(d.minutes(), 30);
    EXPECT_EQ(d.callerName(), "Ann Lee");
    EXPECT_EQ(d.line(9), "SOMEWHERE");
}

TEST(DropFile, PortIsTheFourthCharacterOfLine4) {
    struct Case {
        const char* line;
        std::optional<uint16_t> port;
    };
    const Case cases[] = {{"COM0", 255},          {"COM1", 0},           {"COM4", 3},
                          {"COM2 57600", 1},      {"XYZ3", 2},           {"COM5", std::nullopt},
                          {"COMx", std::nullopt}, {"COM", std::nullopt}, {"", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(DropFile(withLine(4, c.line)).comPort(), c.port) << c.line;
}

TEST(DropFile, GraphicsModeIsTheFirstCharacterOfLine10) {
    struct Case {
        const char* line;
        std::optional<bool> ansi;
    };
    const Case cases[] = {{"0", false},         {"1", true},         {"2", true},
                          {"1 ANSI", true},     {"3", std::nullopt}, {"", std::nullopt},
                          {" 1", std::nullopt}, {"A", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(DropFile(withLine(10, c.line)).ansi(), c.ansi) << c.line;
}

TEST(DropFile, MinutesAreTheLeadingDigitsOfLine12UpTo30) {
    struct Case {
        const char* line;
        uint16_t minutes;
    };
    const Case cases[] = {{"120", 30}, {"30", 30},     {"29", 29},  {"3", 3}, {"2", 2},
                          {"0", 0},    {"15 min", 15}, {"none", 0}, {"", 0},  {"99999999", 30}};
    for (const Case& c : cases) EXPECT_EQ(DropFile(withLine(12, c.line)).minutes(), c.minutes);
}

TEST(DropFile, CallerNameIsCutTo35Characters) {
    std::string first(20, 'F'), last(20, 'L');
    std::string text = withLine(7, first);
    DropFile d(text.replace(text.find("Lee"), 3, last));
    EXPECT_EQ(d.callerName(), first + " " + std::string(14, 'L'));
}

TEST(DropFile, LinesEndAtAnyControlByteAndAreCountedByLineFeeds) {
    DropFile d("one\ntwo\r\nthree\tx\nlast");
    EXPECT_EQ(d.lineCount(), 4);
    EXPECT_EQ(d.line(2), "two");
    EXPECT_EQ(d.line(3), "three");
    EXPECT_EQ(d.line(4), "last");
    EXPECT_EQ(d.line(5), std::nullopt);
    EXPECT_EQ(DropFile("").lineCount(), 0);
    const std::string full = withLine(12, "45");
    EXPECT_EQ(DropFile(full.substr(0, full.size() - 2)).lineCount(), 12);  // no last line end
    EXPECT_EQ(DropFile(full.substr(0, full.rfind("45"))).lineCount(), 11);
}

TEST(DropFile, OnlyTheFirst1023BytesUpToANulCount) {
    std::string text = withLine(12, "45");
    EXPECT_EQ(DropFile(text.substr(0, text.find("TOWN")) + '\0' + "TOWN\r\n").lineCount(), 8);
    std::string padded = std::string(1020, 'x') + "\r\n" + text;  // only "B" of it is read
    DropFile cut(padded);
    EXPECT_EQ(cut.lineCount(), 2);
    EXPECT_EQ(cut.line(2), "B");
}

}  // namespace
}  // namespace vex
