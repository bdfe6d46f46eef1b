// The fault layer fails exactly the operation asked for, of the kinds it counts.
#include "tests/support/faulty_file_system.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/memory_file_system.h"

namespace vex::test {
namespace {

// Checks which operations the fault layer counts and which it makes fail, against files held in
// memory. The fixture opens three files through the layer; opens are not among the kinds counted
// by default, so a test starts from a count of zero. Tests arm a failure with failAt, read and
// write through the layer, and compare the lengths returned with what the memory file system then
// holds. bytesOf gives a view and copies nothing, so a temporary string passed to it must be used
// within the same statement.
std::span<const uint8_t> bytesOf(std::string_view s) {
    return std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

class FaultyFileSystemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        memory.put("ZARN.DAT", std::string(92, 'p'));
        memory.put("ZARN.LOG", "");
        memory.put("DORINFO1.DEF", "drop");
        data = faulty.open("ZARN.DAT", true).value();
        log = faulty.open("ZARN.LOG", true).value();
        drop = faulty.open("DORINFO1.DEF", false).value();
    }
    long readData() {
        std::array<uint8_t, 92> buf{};
        return faulty.read(data, 0, buf);
    }

    MemoryFileSystem memory;
    // Keeps a reference to memory, so it has to be declared after it: members are built in this
    // order and destroyed in reverse.
    FaultyFileSystem faulty{memory};
    FileSystem::Handle data = 0, log = 0, drop = 0;
};

TEST_F(FaultyFileSystemTest, CountsEachKindAndFailsOnlyTheChosenOne) {
    faulty.failAt(3);
    EXPECT_EQ(readData(), 92);                                            // 1: data read
    EXPECT_EQ(faulty.write(log, 0, bytesOf("\r\nentry")), 7);             // 2: log write
    EXPECT_EQ(faulty.create("PLYR004.P"), std::nullopt);                  // 3: flag file, fails
    EXPECT_EQ(faulty.write(data, 0, bytesOf(std::string(92, 'q'))), 92);  // 4
    std::array<uint8_t, 4> buf{};
    EXPECT_EQ(faulty.read(drop, 0, buf), 4);  // the drop file is not counted
    // The refused creation counts as an operation too, so three successes and one failure make 4.
    EXPECT_EQ(faulty.operations(), 4);
    EXPECT_EQ(faulty.operations(kDataRead), 1);
    EXPECT_EQ(faulty.operations(kDataWrite), 1);
    EXPECT_EQ(faulty.operations(kLogWrite), 1);
    EXPECT_EQ(faulty.operations(kFlagCreate), 1);
    EXPECT_EQ(faulty.failures(), 1);
    EXPECT_EQ(faulty.firstFailedKind(), kFlagCreate);
    EXPECT_FALSE(memory.contents("PLYR004.P"));
    EXPECT_EQ(memory.contents("ZARN.DAT"), std::string(92, 'q'));
}

TEST_F(FaultyFileSystemTest, RefusedTransfersNothingAFullDiskTakesHalfOfWhatGrowsTheFile) {
    faulty.failAt(1);
    EXPECT_EQ(faulty.write(data, 0, bytesOf(std::string(92, 'q'))), -1);
    EXPECT_EQ(memory.contents("ZARN.DAT"), std::string(92, 'p'));
    // failAt counts from the moment of the call, so 1 means the next counted operation and each
    // failure has to be armed anew.
    faulty.failAt(1, FaultMode::Short);
    EXPECT_EQ(faulty.write(data, 0, bytesOf(std::string(92, 'q'))), -1);  // no room needed
    faulty.failAt(1, FaultMode::Short);
    // The file is 92 bytes long, so a write at 92 makes it grow and half of the 92 bytes, 46, are
    // stored.
    EXPECT_EQ(faulty.write(data, 92, bytesOf(std::string(92, 'q'))), 46);
    EXPECT_EQ(memory.contents("ZARN.DAT"), std::string(92, 'p') + std::string(46, 'q'));
    faulty.failAt(1, FaultMode::Short);
    EXPECT_EQ(readData(), 46);
    EXPECT_EQ(readData(), 92);
}

TEST_F(FaultyFileSystemTest, AFullDiskFailsEveryOperationFromThenOn) {
    faulty.failAt(2, FaultMode::Refuse, true);
    EXPECT_EQ(readData(), 92);
    EXPECT_EQ(readData(), -1);
    EXPECT_EQ(faulty.write(log, 0, bytesOf("x")), -1);
    EXPECT_EQ(faulty.failures(), 2);
    // Disarms the layer, which would otherwise go on refusing.
    faulty.failAt(0);
    EXPECT_EQ(readData(), 92);
}

TEST_F(FaultyFileSystemTest, TellsARetryFromTheNextStep) {
    const std::string a(92, 'a'), b(92, 'b');
    struct Case {
        const char* what;
        // What happens after the failed write of a, before a is written again.
        std::function<void(FaultyFileSystem&, FileSystem::Handle)> between;
        bool retried;
    };
    std::array<uint8_t, 92> buf{};
    const std::vector<Case> cases = {
        {"at once", [](FaultyFileSystem&, FileSystem::Handle) {}, true},
        {"after a read", [&](FaultyFileSystem& f, FileSystem::Handle h) { f.read(h, 0, buf); },
         false},
        {"after a key", [](FaultyFileSystem& f, FileSystem::Handle) { f.newStep(); }, false},
        {"after other bytes",
         [&](FaultyFileSystem& f, FileSystem::Handle h) { f.write(h, 0, bytesOf(b)); }, false},
    };
    for (const Case& c : cases) {
        // A layer of its own for each case, so that no count or remembered failure carries over
        // from the case before.
        FaultyFileSystem f(memory);
        const FileSystem::Handle h = f.open("ZARN.DAT", true).value();
        f.failAt(1);
        EXPECT_EQ(f.write(h, 0, bytesOf(a)), -1);
        c.between(f, h);
        // Only one failure was armed, so this second write of a goes through; what matters is
        // whether it counts as a retry.
        f.write(h, 0, bytesOf(a));
        EXPECT_EQ(f.retried(), c.retried) << c.what;
    }
}

}  // namespace
}  // namespace vex::test
