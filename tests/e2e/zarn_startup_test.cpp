// zarn started over pipes as a BBS starts it: the drop file in the game directory, the exit code
// and the bytes the caller receives.
#include <gtest/gtest.h>

#include <memory>

#include "common/file_names.h"
#include "door/session/startup.h"
#include "tests/support/child_process.h"
#include "tests/support/fake_platform.h"
#include "tests/support/tool_run.h"

namespace vex {
namespace {

using test::ChildProcess;
using test::dropFileText;

const std::string kEsc = "\x1b";
const std::string kBanner = kEsc + "[0;1;33m\r\n\r\n" + std::string(36, ' ') + "VEXMOOR\r\n" +
                            std::string(38, ' ') + "v1.2\r\n\r\n";

struct ZarnRun {
    test::TempDir dir;
    std::unique_ptr<ChildProcess> zarn;
    std::optional<int> code;

    // Starts zarn, reads everything it sends until it ends, and keeps the line open meanwhile.
    void run(ChildProcess::Options extra = {}) {
        extra.program = VEX_BIN_DIR "/zarn";
        extra.directory = dir.path();
        zarn = std::make_unique<ChildProcess>(extra);
        ASSERT_TRUE(zarn->started());
        zarn->readToEnd(10000);
        code = zarn->wait(10000);
    }
    const std::string& output() const { return zarn->output(); }
};

// A bare game directory: the data files are made empty, and login cannot read the new-player
// template.
TEST(ZarnStartup, BareDirectoryGetsItsFilesAndEndsLoginWithCode3InOneWrite) {
    ZarnRun r;
    r.dir.write(kDropFile, dropFileText("Ann", "Lee", 1, 1, 60));
    r.run();
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.output().substr(0, kBanner.size()), kBanner);
    EXPECT_EQ(r.zarn->chunks().size(), 1u);
    for (const char* name : {kPlayerFile, kSectorFile, kPlanetFile, kPortFile, kLogFile}) {
        EXPECT_TRUE(r.dir.exists(name)) << name;
    }
}

// The sysop's --help: nothing on the caller's line, and nothing made in the game directory.
TEST(ZarnStartup, HelpIsShownOnStandardErrorAndTouchesNothing) {
    test::TempDir dir;
    dir.write(kDropFile, dropFileText("Ann", "Lee"));
    const auto before = dir.snapshot();
    test::ToolRun run =
        test::runTool(VEX_BIN_DIR "/zarn", dir.path(), std::vector<std::string>{"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, kDoorUsage);
    EXPECT_EQ(dir.snapshot(), before);
}

TEST(ZarnStartup, StartUpFaultsEndWithCode1AndSendNothing) {
    struct Case {
        const char* what;
        std::string dropFile;  // empty: none
        ChildProcess::Options options;
    };
    const std::string good = dropFileText("Ann", "Lee");
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        return t.replace(t.find(from), from.size(), to);
    };
    const Case cases[] = {
        {"no drop file", "", {}},
        {"COM5", replaced("COM1", "COM5"), {}},
        {"graphics mode 3", replaced("\r\n1\r\n100", "\r\n3\r\n100"), {}},
        {"eleven lines", good.substr(0, good.rfind("60")), {}},
        {"no standard output", good, {.closeOutput = true}},
        {"no standard input", good, {.closeInput = true}},
        {"local mode without standard output", replaced("COM1", "COM0"), {.closeOutput = true}},
    };
    for (const Case& c : cases) {
        ZarnRun r;
        if (!c.dropFile.empty()) r.dir.write(kDropFile, c.dropFile);
        r.run(c.options);
        EXPECT_EQ(r.code, 1) << c.what;
        EXPECT_EQ(r.output(), "") << c.what;
        // Nothing meant for the caller went anywhere else.
        EXPECT_EQ(r.dir.read(kPlayerFile), "") << c.what;
        EXPECT_EQ(r.dir.read(kLogFile), "") << c.what;
        if (c.dropFile.empty()) {
            EXPECT_FALSE(r.dir.exists(kPlayerFile));
        }
    }
}

TEST(ZarnStartup, FewerThanThreeMinutesEndsWithCode2AfterTheBanner) {
    ZarnRun r;
    r.dir.write(kDropFile, dropFileText("Ann", "Lee", 4, 2, 2));
    r.run();
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.output(), kBanner + kEsc + "[0;1;5;33mYou are out of time and cannot play now!");
}

TEST(ZarnStartup, LocalModeShowsTheSessionOnTheConsole) {
    ZarnRun r;
    r.dir.write("dorinfo1.def", dropFileText("Sys", "Op", 0, 0, 30));
    r.run();
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.output(), kBanner.substr(kBanner.find('\r')) + "Searching for your records...\r\n");
}

}  // namespace
}  // namespace vex
