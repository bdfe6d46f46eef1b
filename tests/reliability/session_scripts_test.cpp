// Each scripted session, played with nothing going wrong, takes its intended way through the
// menus to its normal end and keeps the game directory's invariants.
#include "tests/support/session_scripts.h"

#include <gtest/gtest.h>

#include "tests/support/invariants.h"

namespace vex::test {
namespace {

TEST(SessionScripts, EachTakesItsWayThroughTheMenus) {
    for (const SessionScript& script : sessionScripts()) {
        SCOPED_TRACE(script.name);
        MemoryGame game;
        setUpGame(game, script);
        const GameFiles before = GameFiles::read(game.files);
        EXPECT_EQ(playScript(game, script), script.exitCode);
        const std::string shown = visible(game.output());
        for (const std::string& text : script.shows)
            EXPECT_NE(shown.find(text), std::string::npos) << "not shown: " << text << "\n"
                                                           << shown;
        EXPECT_EQ(describeBreaches(invariantBreaches(before, GameFiles::read(game.files))), "");
    }
}

}  // namespace
}  // namespace vex::test
