// The caller hangs up after every key of every scripted session: each run ends with the exit
// code of the stage it was in, and the game directory keeps its invariants.
#include <gtest/gtest.h>

#include <set>

#include "tests/support/invariants.h"
#include "tests/support/session_scripts.h"

namespace vex::test {
namespace {

// The exit code a session gives when the line is gone while it waits at the prompt that ends
// `shown`: 9 at the alias prompt, 3 at a new player's " <-- Use this? ", 8 inside a move, and 4
// everywhere else once the player is known.
int stageCode(std::string_view shown) {
    std::string_view lastLine = shown.substr(shown.rfind('\n') + 1);
    if (lastLine.find("What alias do you want to use in the game? ") != std::string_view::npos)
        return 9;
    if (lastLine.find(" <-- Use this? ") != std::string_view::npos &&
        shown.find("Command? (?=Help): ") == std::string_view::npos)
        return 3;
    if (lastLine.find("Move to what sector? ") != std::string_view::npos) return 8;
    return 4;
}

TEST(HangUp, AfterEveryKeyOfEveryScript) {
    int sessions = 0;
    for (const SessionScript& script : sessionScripts()) {
        SCOPED_TRACE(script.name);
        MemoryGame game;
        setUpGame(game, script);
        const int fullCode = playScript(game, script);
        const std::vector<std::size_t> at = game.platform.line.outputAtKey;
        const std::string shown = game.output();
        // stage[i]: the code of the wait for key i + 1; after the last key, the session's own.
        std::vector<int> stage;
        for (std::size_t pos : at)
            stage.push_back(stageCode(std::string_view(shown).substr(0, pos)));
        stage.push_back(fullCode);

        for (std::size_t k = 0; k < at.size(); ++k) {
            setUpGame(game, script);
            const GameFiles before = GameFiles::read(game.files);
            const int code = playScript(game, script, static_cast<int>(k));
            ++sessions;
            std::set<int> allowed = {stage[k]};
            if (k > 0) allowed.insert(stage[k - 1]);
            EXPECT_TRUE(allowed.contains(code))
                << "hang-up after key " << k << " (" << visible(script.keys.substr(0, k))
                << "): exit code " << code << ", expected " << stage[k];
            EXPECT_EQ(describeBreaches(invariantBreaches(before, GameFiles::read(game.files))), "")
                << "hang-up after key " << k;
        }
    }
    RecordProperty("sessions", sessions);
    std::printf("%d hang-up points replayed\n", sessions);
}

}  // namespace
}  // namespace vex::test
