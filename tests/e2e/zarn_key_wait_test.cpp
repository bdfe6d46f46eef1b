// zarn waiting at its first key prompt, on a universe made by zarninit: everything before the
// prompt leaves in one write, and a hang-up there ends the program at once with its code.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>

#include "common/file_names.h"
#include "tests/support/child_process.h"
#include "tests/support/fake_platform.h"

namespace vex {
namespace {

using test::ChildProcess;

const char kAliasPrompt[] = "What alias do you want to use in the game? ";

// A new universe and a caller who has not played yet, so zarn stops at the alias prompt.
struct NewCaller {
    test::TempDir dir;
    std::unique_ptr<ChildProcess> zarn;

    void start() {
        ChildProcess init({VEX_BIN_DIR "/zarninit", dir.path()});
        init.readToEnd(30000);
        ASSERT_EQ(init.wait(30000), 0);
        dir.write(kDropFile, test::dropFileText("Ann", "Lee", 1, 1, 30));
        zarn =
            std::make_unique<ChildProcess>(ChildProcess::Options{VEX_BIN_DIR "/zarn", dir.path()});
        ASSERT_TRUE(zarn->started());
        ASSERT_TRUE(zarn->readUntil(kAliasPrompt, 10000).ends_with(kAliasPrompt));
    }
};

TEST(ZarnKeyWait, OutputBeforeTheFirstPromptLeavesInOneWrite) {
    NewCaller c;
    c.start();
    EXPECT_LT(c.zarn->output().size(), 4096u);
    EXPECT_EQ(c.zarn->chunks().size(), 1u);
}

TEST(ZarnKeyWait, HangUpAtThePromptEndsTheProgramAtOnce) {
    struct Case {
        const char* what;
        int sig;  // 0: the line is closed
    };
    for (const Case& c :
         {Case{"SIGHUP", SIGHUP}, Case{"SIGTERM", SIGTERM}, Case{"line closed", 0}}) {
        NewCaller caller;
        caller.start();
        const std::string before = caller.zarn->output();
        const auto at = std::chrono::steady_clock::now();
        c.sig ? caller.zarn->signal(c.sig) : caller.zarn->hangUp();
        EXPECT_EQ(caller.zarn->wait(5000), 9) << c.what;  // lost at the alias prompt
        using Ms = std::chrono::duration<double, std::milli>;
        EXPECT_LT(Ms(caller.zarn->endedAt() - at).count(), 1000) << c.what;
        EXPECT_EQ(caller.zarn->readToEnd(), before) << c.what;
    }
}

}  // namespace
}  // namespace vex
