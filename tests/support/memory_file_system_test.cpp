// The in-memory directory answers every file operation as the real directory does.
#include "tests/support/memory_file_system.h"

#include <gtest/gtest.h>

#include "door/platform/platform_posix.h"
#include "tests/support/fake_platform.h"

namespace vex::test {
namespace {

std::span<const uint8_t> bytesOf(std::string_view s) {
    return std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// The same script of operations on a file system, with every result written down.
std::string script(FileSystem& fs) {
    std::string log;
    auto note = [&log](const std::string& s) { log += s + "\n"; };
    auto readAll = [&fs](FileSystem::Handle h) {
        std::string out(64, '\0');
        long n = fs.read(h, 0, std::span(reinterpret_cast<uint8_t*>(out.data()), out.size()));
        out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
        return std::to_string(n) + ":" + out;
    };
    note(std::string("open missing ") + (fs.open("A.DAT", true) ? "yes" : "no"));
    auto a = fs.create("A.DAT").value();
    note("write past end " + std::to_string(fs.write(a, 4, bytesOf("xy"))));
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
    note("read removed " + readAll(a));
    note(std::string("remove again ") + (fs.remove("A.DAT") ? "yes" : "no"));
    auto b = fs.create("B.DAT").value();
    note("read at end " + std::to_string(fs.read(b, 0, std::span<uint8_t>())));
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
    TempDir dir;
    PosixFileSystem real(dir.path());
    MemoryFileSystem memory;
    std::string expected = script(real);
    EXPECT_EQ(script(memory), expected);
    EXPECT_NE(expected.find("read removed 2:ne"), std::string::npos) << expected;
}

}  // namespace
}  // namespace vex::test
