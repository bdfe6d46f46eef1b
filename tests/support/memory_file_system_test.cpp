// The in-memory directory answers every file operation as the real directory does.
#include "tests/support/memory_file_system.h"

#include <gtest/gtest.h>

#include "door/platform/platform_posix.h"
#include "tests/support/fake_platform.h"

namespace vex::test {
namespace {

// Runs one script of file operations on a real directory and on the in-memory one, and requires
// the two transcripts to be equal. The script writes down return values, sizes and contents as
// text, so a difference shows up as a differing line. The real directory supplies the expected
// text, and a few of its lines are checked as well, so that the cases that matter are known to
// have been reached.
std::span<const uint8_t> bytesOf(std::string_view s) {
    return std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// The same script of operations on a file system, with every result written down.
std::string script(FileSystem& fs) {
    std::string log;
    auto note = [&log](const std::string& s) { log += s + "\n"; };
    // Gives the count and then the bytes, as in "2:ne"; a failed read gives "-1:" with nothing
    // after it. Files in the script stay well under the 64 bytes read.
    auto readAll = [&fs](FileSystem::Handle h) {
        std::string out(64, '\0');
        long n = fs.read(h, 0, std::span(reinterpret_cast<uint8_t*>(out.data()), out.size()));
        out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
        return std::to_string(n) + ":" + out;
    };
    note(std::string("open missing ") + (fs.open("A.DAT", true) ? "yes" : "no"));
    auto a = fs.create("A.DAT").value();
    note("write past end " + std::to_string(fs.write(a, 4, bytesOf("xy"))));
    // 99 stands for a failed call, as no file here grows that long; the expected size is 4 + 2 =
    // 6.
    note("size " + std::to_string(fs.size(a).value_or(99)));
    note("read " + readAll(a));
    auto ro = fs.open("A.DAT", false).value();
    note("write read-only " + std::to_string(fs.write(ro, 0, bytesOf("z"))));
    auto again = fs.create("A.DAT").value();  // empties the file under the other handles
    note("size after create " + std::to_string(fs.size(a).value_or(99)));
    fs.write(again, 0, bytesOf("new"));
    note("read through first handle " + readAll(a));
    note(std::string("truncate read-only ") + (fs.truncate(ro, 1) ? "yes" : "no"));
    note(std::string("truncate ") + (fs.truncate(again, 2) ? "yes" : "no"));
    note("read truncated " + readAll(a));
    note(std::string("remove ") + (fs.remove("A.DAT") ? "yes" : "no"));
    // The name is gone but three handles are still open, so the two bytes left by the truncation
    // must still be readable.
    note("read removed " + readAll(a));
    note(std::string("remove again ") + (fs.remove("A.DAT") ? "yes" : "no"));
    auto b = fs.create("B.DAT").value();
    note("read at end " + std::to_string(fs.read(b, 0, std::span<uint8_t>())));
    fs.write(b, 0, bytesOf("old"));
    auto dropped = fs.createReplacement("B.DAT").value();
    fs.write(dropped, 0, bytesOf("dropped"));
    fs.close(dropped);  // thrown away
    auto r = fs.createReplacement("B.DAT").value();
    fs.write(r, 0, bytesOf("replaced"));
    note("read before the replacement " + readAll(b));
    note(std::string("replace ") + (fs.commitReplacement(r) ? "yes" : "no"));
    auto fresh = fs.open("B.DAT", false).value();
    // A handle opened after the commit sees the new bytes, while b stays on the file it was opened
    // on.
    note("read replaced " + readAll(fresh) + ", old handle " + readAll(b));
    auto appended = fs.openToAppend("C.LOG").value();
    note("append " + std::to_string(fs.append(appended, bytesOf("ab"))));
    auto cut = fs.open("C.LOG", true).value();
    // The append handle has already written 2 bytes. If it kept its own position, "cd" would land
    // after a gap of two zeros; the read must give "2:cd".
    fs.truncate(cut, 0);  // cut back by another program
    note("append after a cut " + std::to_string(fs.append(appended, bytesOf("cd"))));
    note("read appended " + readAll(cut));
    fs.close(fresh);
    fs.close(appended);
    fs.close(cut);
    // The order of the names is part of the transcript, so both file systems must list them alike.
    for (const std::string& name : fs.list()) note("listed " + name);
    note(std::string("directory ") + (fs.listDirectory(".") == fs.list() ? "same" : "other"));
    note(std::string("file as directory ") + (fs.listDirectory("B.DAT") ? "yes" : "no"));
    fs.close(a);
    fs.close(ro);
    fs.close(again);
    fs.close(b);
    return log;
}

TEST(MemoryFileSystem, AnswersAsTheRealDirectoryDoes) {
    // Declared first, so the directory outlasts the file system that works in it.
    TempDir dir;
    PosixFileSystem real(dir.path());
    MemoryFileSystem memory;
    std::string expected = script(real);
    EXPECT_EQ(script(memory), expected);
    // Equal transcripts alone would not show that these cases went as intended, so their results
    // are spelled out.
    EXPECT_NE(expected.find("read removed 2:ne"), std::string::npos) << expected;
    EXPECT_NE(expected.find("read replaced 8:replaced, old handle 3:old\nappend 2\nappend after a "
                            "cut 2\nread appended 2:cd\n"),
              std::string::npos)
        << expected;
}

}  // namespace
}  // namespace vex::test
