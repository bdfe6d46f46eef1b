// The power goes at every file operation of scripted sessions whose commands change several
// records (trading and daily services, planet transfers, forces stationed and taken, sectors and
// ports bought, a port owner's collection, an attack, a conquest, a new player, the day's
// maintenance and the ranking at the end): whatever the disk kept of what was not synced, the
// next start-up finds the record files and the daily flag files exactly as they were before the
// command in progress or after it, and the next session plays on. The same in the shared game,
// where the files are let go (the end's image kept, the files not synced) and taken back (a
// roll-back looked for) at every question.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <tuple>

#include "tests/support/invariants.h"
#include "tests/support/power_cut_file_system.h"
#include "tests/support/session_scripts.h"

namespace vex::test {
namespace {

using Survival = PowerCutFileSystem::Survival;

// The four record files' bytes and the daily flag files there are.
struct Records {
    std::array<std::optional<std::string>, 4> files;
    std::vector<std::string> flags;
    bool operator==(const Records&) const = default;
};

Records records(FileSystem& fs) {
    const GameFiles g = GameFiles::read(fs);
    Records r{{g.players, g.sectors, g.planets, g.ports}, {}};
    for (const std::string& name : fs.list())
        if (name.starts_with("PLYR")) r.flags.push_back(name);
    return r;
}

// The record files and flags when the script's session reads each of its keys (the work before it
// is settled then), after its start, and at its end.
struct Reference {
    std::vector<Records> atKey;  // [0]: before the session; [k]: as key k is read
    Records atEnd;
    long operations = 0;
};

Reference play(MemoryGame& game, const SessionScript& script) {
    setUpGame(game, script);
    PowerCutFileSystem disk(game.files);
    game.platform.interposeFiles(&disk);
    Reference ref;
    ref.atKey.push_back(records(game.files));
    game.onKey = [&](uint8_t) { ref.atKey.push_back(records(game.files)); };
    EXPECT_EQ(playScript(game, script), script.exitCode) << script.name;
    game.onKey = nullptr;
    game.platform.interposeFiles(&game.files);
    ref.atEnd = records(game.files);
    ref.operations = disk.operations();
    return ref;
}

// The script's session with the power gone at its n-th operation, and what the disk kept; the
// number of keys read by then, or -1 when the session ended before.
int cutAt(MemoryGame& game, const SessionScript& script, long n, Survival survival) {
    setUpGame(game, script);
    PowerCutFileSystem disk(game.files);
    game.platform.interposeFiles(&disk);
    int keys = 0;
    game.onKey = [&](uint8_t) { ++keys; };
    disk.cutAt(n);
    try {
        playScript(game, script);
    } catch (const PowerCut&) {
    }
    game.onKey = nullptr;
    game.platform.interposeFiles(&game.files);
    if (!disk.wasCut()) return -1;
    disk.restart(survival, static_cast<unsigned>(n));
    return keys;
}

std::string dropFileOf(const SessionScript& script, int minutes) {
    const auto blank = script.caller.find(' ');
    return dropFileText(script.caller.substr(0, blank), script.caller.substr(blank + 1), 1, 1,
                        minutes);
}

const char* nameOf(Survival s) {
    return s == Survival::NoneKept ? "nothing kept" : s == Survival::AllKept ? "all kept" : "some";
}

void cutEverywhere(const SessionScript& script, bool shared) {
    MemoryGame game;
    game.options.shared = shared;
    const Reference ref = play(game, script);
    const GameFiles start = [&] {
        setUpGame(game, script);
        return GameFiles::read(game.files);
    }();
    int cuts = 0;
    for (long n = 1; n <= ref.operations; ++n) {
        for (Survival survival : {Survival::NoneKept, Survival::AllKept, Survival::Random}) {
            SCOPED_TRACE(script.name + ", power gone at operation " + std::to_string(n) + ", " +
                         nameOf(survival));
            const int keys = cutAt(game, script, n, survival);
            ASSERT_GE(keys, 0) << "the session ended before operation " << n;
            ++cuts;
            // A session that starts only to find its caller out of time: the roll-back alone
            // (the shared game's start-up takes the files only after the time check, so that one
            // is the game's alone, as a sysop's next start may be).
            game.options.shared = false;
            ASSERT_EQ(game.play(dropFileOf(script, 2), "", scriptTime(script)),
                      exitcode::kOutOfTime);
            game.options.shared = shared;
            const Records found = records(game.files);
            const Records& before = ref.atKey[static_cast<std::size_t>(keys)];
            const Records& after = static_cast<std::size_t>(keys) + 1 < ref.atKey.size()
                                       ? ref.atKey[static_cast<std::size_t>(keys) + 1]
                                       : ref.atEnd;
            EXPECT_TRUE(found == before || found == after)
                << "neither before nor after the command of key " << keys;
            EXPECT_EQ(describeBreaches(invariantBreaches(start, GameFiles::read(game.files))), "");
            // And the game plays on: the session once more.
            const GameFiles recovered = GameFiles::read(game.files);
            const int code = playScript(game, script);
            EXPECT_TRUE(code == script.exitCode || code == exitcode::kSession ||
                        code == exitcode::kLogin)
                << "exit code " << code;
            EXPECT_EQ(describeBreaches(invariantBreaches(recovered, GameFiles::read(game.files))),
                      "");
            if (::testing::Test::HasFailure()) return;
        }
    }
    std::printf("%s%s: %d power cuts\n", script.name.c_str(), shared ? " (shared)" : "", cuts);
}

// The scripts whose commands change several records at once.
const char* const kScripts[] = {
    "a new player",
    "trading at the Federation's port",
    "the planet menu and asteroids",
    "a conquest",
    "sectors, ports, forces and tolls",
    "the computer, a new name, a drone and an attack",
};

// Each script alone and in the shared game.
class PowerCuts : public ::testing::TestWithParam<std::tuple<const char*, bool>> {};

TEST_P(PowerCuts, LeaveEachCommandWholeOrUndone) {
    const auto [name, shared] = GetParam();
    for (const SessionScript& script : sessionScripts())
        if (script.name == name) return cutEverywhere(script, shared);
    FAIL() << "no script " << name;
}

INSTANTIATE_TEST_SUITE_P(Scripts, PowerCuts,
                         ::testing::Combine(::testing::ValuesIn(kScripts), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<const char*, bool>>& info) {
                             std::string name;
                             for (const char* c = std::get<0>(info.param); *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) {
                                     name += *c;
                                 } else if (*c == ' ') {
                                     name += '_';
                                 }
                             return name + (std::get<1>(info.param) ? "_shared" : "");
                         });

}  // namespace
}  // namespace vex::test
