// Finding the drop file: the name picked among a directory's files, and the argument resolved.
#include "door/session/drop_file_locator.h"

#include <gtest/gtest.h>

#include "tests/support/fake_platform.h"

namespace vex {
namespace {

// The outcome depends on the set of names, not on their order. A DORINFO1.DEF in any case beats
// the other candidates, and the all-capitals spelling beats other spellings of the same name.
TEST(DropFileLocator, PicksDorinfo1ElseTheOneNodeFileElseDoor32Sys) {
    struct Case {
        std::vector<std::string> names;
        std::string picked;
    };
    // Two different node files give no pick at all, even beside a DOOR32.SYS, since choosing one
    // could seat the wrong caller. Between DORINFO and .DEF, digits or a single hexadecimal letter
    // count; nothing, AB or a dash do not.
    const Case cases[] = {
        {{"ZARN.DAT", "DORINFO1.DEF"}, "DORINFO1.DEF"},
        {{"dorinfo1.def"}, "dorinfo1.def"},
        {{"dorinfo1.def", "DORINFO1.DEF"}, "DORINFO1.DEF"},
        {{"DORINFO3.DEF", "Dorinfo1.Def"}, "Dorinfo1.Def"},
        {{"door.sys", "dorinfo7.def"}, "dorinfo7.def"},
        {{"DORINFO12.DEF"}, "DORINFO12.DEF"},
        {{"DORINFOA.DEF"}, "DORINFOA.DEF"},  // node 10 named in hexadecimal
        {{"DORINFOa.DEF", "DOOR32.SYS"}, "DORINFOa.DEF"},
        {{"DORINFO0.DEF"}, "DORINFO0.DEF"},
        {{"DORINFO2.DEF", "dorinfo3.def"}, ""},
        {{"DORINFO2.DEF", "DORINFOb.DEF", "DOOR32.SYS"}, ""},
        {{"DORINFO.DEF", "DORINFOAB.DEF", "DORINFO-.DEF", "DORINFO1.DEF.OLD", "XDORINFO1.DEF"}, ""},
        {{"door32.sys", "DORINFO1.DEF"}, "DORINFO1.DEF"},
        {{"DOOR.SYS", "door32.sys"}, "door32.sys"},
        {{"door32.sys", "DOOR32.SYS"}, "DOOR32.SYS"},
        {{"DOOR32.SYS.OLD", "DOOR32.SY"}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pickDropFile(c.names), c.picked) << ::testing::PrintToString(c.names);
    }
}

TEST(DropFileLocator, ResolvesTheArgument) {
    test::TempDir game, node, empty;
    game.write("DORINFO1.DEF", "x");
    node.write("dorinfo4.def", "x");
    PosixFileSystem fs(game.path());
    // With no argument the game directory is searched and the bare name comes back, relative to
    // that directory.
    EXPECT_EQ(locateDropFile(fs, ""), std::optional<std::string>("DORINFO1.DEF"));
    EXPECT_EQ(locateDropFile(fs, node.path()), node.path() + "/dorinfo4.def");
    // A trailing slash must not be doubled in the joined path.
    EXPECT_EQ(locateDropFile(fs, node.path() + "/"), node.path() + "/dorinfo4.def");
    EXPECT_EQ(locateDropFile(fs, node.file("dorinfo4.def")), node.file("dorinfo4.def"));
    // A file path is taken as given, even when it does not exist: the open then fails.
    EXPECT_EQ(locateDropFile(fs, node.file("missing.def")), node.file("missing.def"));
    // A directory without a drop file gives nullopt, unlike a missing file path, which is handed
    // back.
    EXPECT_EQ(locateDropFile(fs, empty.path()), std::nullopt);
}

}  // namespace
}  // namespace vex
