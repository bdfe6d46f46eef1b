// The built warp checker, on generated and damaged sector files.
#include <gtest/gtest.h>

#include "common/file_names.h"
#include "tests/support/door_fixture.h"
#include "tests/support/tool_run.h"

namespace vex {
namespace {

using test::TempDir;

TEST(Zarnchek, ReportsAFreshUniverseAsPlainText) {
    TempDir dir;
    ASSERT_EQ(test::runTool(test::builtProgram("zarninit"), dir.path()).exitCode, 0);
    uint16_t earth = test::loadPlanets(dir)[3].sector;
    std::string sectorsBefore = dir.read(kSectorFile);

    test::ToolRun run = test::runTool(test::builtProgram("zarnchek"), dir.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    std::string head = "Loading warp paths...\nEarth in " + std::to_string(earth) +
                       " \nChecking warps...\nScanning for unlinked sectors...\n";
    EXPECT_EQ(run.out.substr(0, head.size()), head);
    EXPECT_EQ(run.out.substr(run.out.size() - 16), " sectors linked\n");
    EXPECT_EQ(dir.read(kSectorFile), sectorsBefore);
}

TEST(Zarnchek, ClearsTheScreenOnlyOnATerminal) {
    TempDir dir;
    test::Universe::basic().save(dir);
    test::ToolRun run = test::runTool(test::builtProgram("zarnchek"), dir.path(), true);
    EXPECT_EQ(run.exitCode, 0);
    // The terminal turns every line end into CR LF.
    std::string expected = "\x1b[H\x1b[2JLoading warp paths...\r\n";
    EXPECT_EQ(run.out.substr(0, expected.size()), expected);
}

TEST(Zarnchek, WithoutASectorFileItSaysSoAndFails) {
    TempDir dir;
    test::ToolRun run = test::runTool(test::builtProgram("zarnchek"), dir.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "zarnchek: cannot open SECTORS.DAT: No such file or directory\n");
}

TEST(Zarnchek, AShortSectorFileIsWarnedAboutAndChecked) {
    TempDir dir;
    // Sectors 0 to 2: Earth in 1, warps 1 -> 2 -> 1; sectors 3 to 200 are missing.
    std::string bytes(20, '\0');
    bytes += std::string("\x02\x00\x00\x00\x00\x00\x03\x00", 8) + std::string(12, '\0');
    bytes += std::string("\x01\x00", 2) + std::string(18, '\0');
    dir.write(kSectorFile, bytes);
    test::ToolRun run = test::runTool(test::builtProgram("zarnchek"), dir.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err,
              "zarnchek: warning: SECTORS.DAT is short, 198 sector records are missing; taken "
              "as sectors without warps\n");
    std::string unlinked;
    for (int s = 3; s <= 200; ++s) unlinked += " " + std::to_string(s) + " ";
    EXPECT_EQ(run.out,
              "Loading warp paths...\nEarth in 1 \nChecking warps...\n"
              "Scanning for unlinked sectors...\n" +
                  unlinked + "\n 2 sectors linked\n");
}

}  // namespace
}  // namespace vex
