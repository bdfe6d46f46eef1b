// The drop file: lines by their line feeds, the port, the graphics mode, the minutes, the name,
// in DORINFO1.DEF and in DOOR32.SYS.
#include "door/session/drop_file.h"

#include <gtest/gtest.h>

#include "tests/support/fake_platform.h"

namespace vex {
namespace {

// Builds a twelve-line DORINFO1.DEF with line n replaced. Lines are numbered from 1 as in
// DropFile, and n must lie between 1 and 12 because the index n - 1 is not checked.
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
    // The file grants 45 minutes, but the session limit of 30 applies on reading.
    EXPECT_EQ(d.minutes(), 30);
    EXPECT_EQ(d.callerName(), "Ann Lee");
    EXPECT_EQ(d.line(9), "SOMEWHERE");
}

TEST(DropFile, PortIsTheFourthCharacterOfLine4) {
    struct Case {
        const char* line;
        std::optional<uint16_t> port;
    };
    // The port is counted from zero, so COM1 gives 0 and COM4 gives 3, while the digit 0 gives 255
    // for local mode. XYZ3 gives 2 because the three characters before the digit are not checked,
    // and whatever follows the digit is ignored.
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
    // Leading blanks are not skipped, so " 1" has no valid mode. Both 1 and 2 turn colour on, and
    // a missing or unknown mode is nullopt rather than false, so start-up can tell a fault from
    // plain text.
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
    // Text without leading digits counts as 0 minutes. The value 99999999 does not fit in the
    // 16-bit result, so the limit of 30 has to be applied before narrowing or the number would
    // wrap.
    const Case cases[] = {{"120", 30}, {"30", 30},     {"29", 29},  {"3", 3}, {"2", 2},
                          {"0", 0},    {"15 min", 15}, {"none", 0}, {"", 0},  {"99999999", 30}};
    for (const Case& c : cases) EXPECT_EQ(DropFile(withLine(12, c.line)).minutes(), c.minutes);
}

TEST(DropFile, CallerNameIsCutTo35Characters) {
    std::string first(20, 'F'), last(20, 'L');
    std::string text = withLine(7, first);
    // The first name takes 20 characters and the space one more, which leaves 14 of the last
    // name's 20 within the limit of 35.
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
    // Cutting just before the 45 leaves eleven closed lines and nothing after them, and an empty
    // remainder is not a line.
    EXPECT_EQ(DropFile(full.substr(0, full.rfind("45"))).lineCount(), 11);
}

TEST(DropFile, OnlyTheFirst1023BytesUpToANulCount) {
    std::string text = withLine(12, "45");
    // Eight lines come before TOWN. The NUL ends the text there, so the line feed behind it is not
    // counted.
    EXPECT_EQ(DropFile(text.substr(0, text.find("TOWN")) + '\0' + "TOWN\r\n").lineCount(), 8);
    // The padding and its line end take 1022 bytes, which leaves room for one more byte out of
    // 1023.
    std::string padded = std::string(1020, 'x') + "\r\n" + text;  // only "B" of it is read
    DropFile cut(padded);
    EXPECT_EQ(cut.lineCount(), 2);
    EXPECT_EQ(cut.line(2), "B");
}

// A DOOR32.SYS with line n replaced.
std::string door32WithLine(int n, const std::string& text) {
    // Lines are peeled off the front one at a time and copied to the result, except line n, which
    // is exchanged for the given text. The loop relies on each line ending in CR LF.
    std::string lines = test::door32Text("Ann Lee", "annie", 2, 1, 45), out;
    for (int i = 1; !lines.empty(); ++i) {
        std::size_t end = lines.find("\r\n") + 2;
        out += i == n ? text + "\r\n" : lines.substr(0, end);
        lines.erase(0, end);
    }
    return out;
}

TEST(DropFile, Door32SysGivesTypeEmulationMinutesAndName) {
    struct Case {
        int line;
        std::string text;
        std::optional<uint16_t> port;
        std::optional<bool> ansi;
        uint16_t minutes;
        std::string name;
    };
    const std::string x40(40, 'x');
    // Each row changes one line of a file that otherwise gives port 0, colour, 30 minutes and Ann
    // Lee. Types 1 and 2 both give port 0, and type 0 gives the same 255 as COM0 does in the other
    // format.
    const Case cases[] = {
        {1, "2", 0, true, 30, "Ann Lee"},
        {1, "0", 255, true, 30, "Ann Lee"},  // local mode
        {1, "1", 0, true, 30, "Ann Lee"},
        {1, "3", std::nullopt, true, 30, "Ann Lee"},
        {1, "", std::nullopt, true, 30, "Ann Lee"},
        {10, "0", 0, false, 30, "Ann Lee"},
        {10, "4", 0, true, 30, "Ann Lee"},  // the richer emulations fall back on ANSI
        {10, "5", 0, std::nullopt, 30, "Ann Lee"},
        {10, "", 0, std::nullopt, 30, "Ann Lee"},
        {9, "12", 0, true, 12, "Ann Lee"},
        {9, "546", 0, true, 30, "Ann Lee"},
        {6, "", 0, true, 30, "annie"},  // no real name: the handle
        {6, x40, 0, true, 30, x40.substr(0, 35)},
    };
    for (const Case& c : cases) {
        DropFile d(door32WithLine(c.line, c.text), DropFormat::Door32);
        SCOPED_TRACE(std::to_string(c.line) + ": " + c.text);
        EXPECT_TRUE(d.complete());
        EXPECT_EQ(d.comPort(), c.port);
        EXPECT_EQ(d.ansi(), c.ansi);
        EXPECT_EQ(d.minutes(), c.minutes);
        EXPECT_EQ(d.callerName(), c.name);
    }
}

TEST(DropFile, CompleteNeedsEveryLineOfTheFormatAndADoor32SysAName) {
    const std::string door32 = door32WithLine(11, "3");
    EXPECT_TRUE(DropFile(door32.substr(0, door32.size() - 2), DropFormat::Door32).complete());
    EXPECT_FALSE(DropFile(door32.substr(0, door32.rfind("3\r\n")), DropFormat::Door32).complete());
    std::string nameless = door32WithLine(6, "");
    nameless.replace(nameless.find("annie"), 5, "");
    EXPECT_FALSE(DropFile(nameless, DropFormat::Door32).complete());
    const std::string dorinfo = withLine(12, "45");
    EXPECT_TRUE(DropFile(dorinfo).complete());
    EXPECT_FALSE(DropFile(dorinfo.substr(0, dorinfo.rfind("45"))).complete());
    // Eleven lines are a whole DOOR32.SYS but not a whole DORINFO1.DEF.
    EXPECT_FALSE(DropFile(door32).complete());
}

TEST(DropFile, TheNameTellsTheFormat) {
    EXPECT_EQ(dropFormatOf("DOOR32.SYS"), DropFormat::Door32);
    EXPECT_EQ(dropFormatOf("/bbs/node3/door32.sys"), DropFormat::Door32);
    // Only the last part of the path decides, in any case of letters. A directory called
    // door32.sys does not count, and a name that is not recognised is read as DORINFO1.DEF.
    EXPECT_EQ(dropFormatOf("/bbs/door32.sys/DORINFO1.DEF"), DropFormat::Dorinfo);
    EXPECT_EQ(dropFormatOf("/bbs/node3/DOOR32.SYS.bak"), DropFormat::Dorinfo);
    EXPECT_EQ(dropFormatOf("node.def"), DropFormat::Dorinfo);
}

}  // namespace
}  // namespace vex
