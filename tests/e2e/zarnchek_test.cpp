// The built warp checker, on generated and damaged sector files, and the map it draws with --map:
// beside a report that stays as it was, under the game's lock, and shown in a real browser.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "common/file_names.h"
#include "common/game_lock.h"
#include "door/platform/platform_posix.h"
#include "tests/support/busy_universe.h"
#include "tests/support/door_fixture.h"
#include "tests/support/pty_process.h"
#include "tests/support/tool_run.h"
#include "tests/support/xml_tree.h"

namespace vex {
namespace {

using namespace std::chrono_literals;
using test::TempDir;

const std::string kZarnchek = test::builtProgram("zarnchek");

using Files = std::map<std::string, std::string>;

// The names of the files that differ, were added or are gone: empty when all are the same.
std::string changed(const Files& before, const Files& after) {
    std::string names;
    for (const auto& [name, bytes] : after)
        if (!before.count(name) || before.at(name) != bytes) names += name + " ";
    for (const auto& [name, bytes] : before)
        if (!after.count(name)) names += name + " (gone) ";
    return names;
}

std::size_t sectorNodes(const std::string& svg) {
    std::optional<test::XmlElement> root = test::parseXml(svg);
    if (!root) return 0;
    return root
        ->all([](const test::XmlElement& e) { return e.name == "g" && e.hasClass("sector"); })
        .size();
}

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

// The report stays byte for byte what it is without the option, on the console or, when the
// picture takes standard output, on standard error; nothing but the picture is written.
TEST(ZarnchekMap, TheReportStaysAsItWasAndOnlyThePictureIsWritten) {
    TempDir dir;
    test::makeBusyUniverse(dir, 7);
    const auto before = dir.snapshot();
    const test::ToolRun plain = test::runTool(kZarnchek, dir.path());
    ASSERT_EQ(plain.exitCode, 0);
    EXPECT_EQ(changed(before, dir.snapshot()), "");

    const test::ToolRun toFile = test::runTool(kZarnchek, dir.path(), {"--map", "universe.svg"});
    EXPECT_EQ(toFile.exitCode, 0) << toFile.err;
    EXPECT_EQ(toFile.out, plain.out);
    EXPECT_EQ(toFile.err, "");
    Files after = dir.snapshot();
    EXPECT_EQ(changed(before, after), "universe.svg ");
    const std::string picture = after["universe.svg"];
    EXPECT_EQ(sectorNodes(picture), 200u);

    const test::ToolRun toOut = test::runTool(kZarnchek, dir.path(), {"--map", "-"});
    EXPECT_EQ(toOut.exitCode, 0);
    EXPECT_EQ(toOut.err, plain.out);
    EXPECT_EQ(toOut.out, picture);
}

// --help shows the usage on standard output; anything else it does not know gets the usage on
// standard error after a line that says what is wrong, with exit code 2.
TEST(ZarnchekMap, AWrongArgumentGetsTheUsageAndTouchesNothing) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string firstLine;  // of standard output for --help, of standard error otherwise
    };
    const std::string usage = "usage: zarnchek [--map FILE.svg | --map -]";
    const Case cases[] = {
        {{"--help"}, 0, usage},
        {{"-h"}, 0, usage},
        {{"--bogus"}, 2, "zarnchek: unknown option --bogus"},
        {{"map.svg"}, 2, "zarnchek: unknown option map.svg"},
        {{"--map"}, 2, "zarnchek: --map needs a file name (- for standard output)"},
        {{"--map", "a.svg", "--map", "b.svg"}, 2, "zarnchek: --map is given twice"},
    };
    TempDir dir;
    test::Universe::basic().save(dir);
    const Files before = dir.snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const test::ToolRun run = test::runTool(kZarnchek, dir.path(), c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        const std::string& said = c.exitCode == 0 ? run.out : run.err;
        EXPECT_EQ(said.substr(0, said.find('\n')), c.firstLine);
        EXPECT_EQ(c.exitCode == 0 ? run.err : run.out, "");
        if (c.exitCode == 2) {
            EXPECT_NE(run.err.find(usage), std::string::npos);
        }
        EXPECT_EQ(changed(before, dir.snapshot()), "");
    }
}

TEST(ZarnchekMap, AMissingFileOrAPlaceThePictureCannotGoIsSaidAndFails) {
    TempDir dir;
    test::Universe::basic().save(dir);
    const std::string report = test::runTool(kZarnchek, dir.path()).out;

    const test::ToolRun nowhere = test::runTool(kZarnchek, dir.path(), {"--map", "gone/map.svg"});
    EXPECT_EQ(nowhere.exitCode, 1);
    EXPECT_EQ(nowhere.out, report);
    EXPECT_EQ(nowhere.err, "zarnchek: cannot write gone/map.svg: No such file or directory\n");

    std::remove(dir.file(kPortFile).c_str());
    const test::ToolRun missing = test::runTool(kZarnchek, dir.path(), {"--map", "map.svg"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "zarnchek: cannot open PORTS.DAT: No such file or directory\n");
    EXPECT_FALSE(dir.exists("map.svg"));
}

// The map waits while a captain of the shared game works on the files and is refused while a
// caller has the game alone; the report alone takes no lock, as before.
TEST(ZarnchekMap, TheMapIsDrawnUnderTheGamesLockForReading) {
    TempDir dir;
    test::Universe::basic().save(dir);
    {
        GameLock alone(dir.path());
        ASSERT_EQ(alone.result(), LockResult::Taken);
        const test::ToolRun refused = test::runTool(kZarnchek, dir.path(), {"--map", "map.svg"});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_EQ(refused.err,
                  "zarnchek: a caller or zarninit has the game to itself right now (ZARN.LCK is "
                  "locked); try again when it has ended\n");
        EXPECT_FALSE(dir.exists("map.svg"));
        EXPECT_EQ(test::runTool(kZarnchek, dir.path()).exitCode, 0);
    }
    PosixGameLocks captain(dir.path());
    ASSERT_EQ(captain.joinShared(), LockResult::Taken);
    ASSERT_EQ(captain.takeFiles(100), LockResult::Taken);
    test::LoggedProcess drawing(kZarnchek, {"--map", "map.svg"}, dir.path());
    EXPECT_TRUE(
        drawing.waitFor("zarnchek: waiting for the captain at work in the shared game to "
                        "let the files go...\n"))
        << drawing.log();
    EXPECT_FALSE(dir.exists("map.svg"));
    captain.releaseFiles();
    EXPECT_EQ(drawing.wait(60s), 0) << drawing.log();
    EXPECT_EQ(sectorNodes(dir.read("map.svg")), 200u);
}

// A real headless Chromium shows the map of a game in full swing 1600 pixels wide: a well-formed
// picture, no node on another, every label inside its node and legible (a screenshot is kept).
TEST(ZarnchekMap, ABrowserShowsTheMapOfAGameInFullSwing) {
    TempDir dir;
    test::makeBusyUniverse(dir, 11);
    ASSERT_EQ(test::runTool(kZarnchek, dir.path(), {"--map", "universe.svg"}).exitCode, 0);
    const std::string shot = std::string(VEX_ARTIFACT_DIR) + "/universe-map.png";
    std::remove(shot.c_str());
    test::LoggedProcess browser(VEX_NODE, {"render_map.mjs", dir.file("universe.svg"), shot},
                                VEX_BROWSER_DIR);
    EXPECT_EQ(browser.wait(120s), 0) << browser.log();
    EXPECT_NE(browser.log().find("\npassed\n"), std::string::npos) << browser.log();
    EXPECT_TRUE(std::filesystem::exists(shot)) << shot;
    std::filesystem::copy_file(dir.file("universe.svg"),
                               std::string(VEX_ARTIFACT_DIR) + "/universe-map.svg",
                               std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace vex
