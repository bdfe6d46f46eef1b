// A new universe put in place of the old one: the power gone at every step of it, with the disk
// keeping none, all or some of what was not synced, leaves the next session the old universe
// whole or the new one whole; a session that finds it under way and cannot finish it reads no
// record file.
#include "common/universe_replacement.h"

#include <gtest/gtest.h>

#include <array>

#include "common/file_names.h"
#include "door/data/directory_changes.h"
#include "tests/support/door_fixture.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/memory_game.h"
#include "tests/support/power_cut_file_system.h"

namespace vex::test {
namespace {

using Survival = PowerCutFileSystem::Survival;

constexpr const char* kRecordFiles[] = {kPlayerFile, kSectorFile, kPlanetFile, kPortFile};

// A game that was played on: every record file differs from a new universe's.
Universe playedUniverse() {
    Universe u = Universe::basic();
    u.players.push_back(makePlayer("Jane Doe", "Jane", 5));
    u.sectors[5].owner = 4;
    u.planets[1].fighters = 300;
    u.ports[1].credits = 7000;
    return u;
}

// The game dir with the old universe, its log and journal, and the new one written whole
// beside it under the new names, all on the disk.
void setUp(MemoryGame& game) {
    for (const std::string& name : game.files.list()) game.files.remove(name);
    MemoryFileSystem fresh;
    Universe::basic().save(fresh);
    for (const char* name : kRecordFiles) game.files.put(newFileName(name), *fresh.contents(name));
    playedUniverse().save(game.files);
    game.files.put(kLogFile, "a day of play\r\n");
    game.files.put(kJournalFile, "");
}

// The four record files' bytes (nullopt for one that is not there).
using Records = std::array<std::optional<std::string>, 4>;

Records universeIn(MemoryFileSystem& files) {
    Records r;
    for (std::size_t f = 0; f < r.size(); ++f) r[f] = files.contents(kRecordFiles[f]);
    return r;
}

TEST(ReplacementPowerCuts, LeaveTheOldUniverseOrTheNewWhole) {
    MemoryGame game;
    setUp(game);
    const Records before = universeIn(game.files);
    MemoryFileSystem fresh;
    Universe::basic().save(fresh);
    const Records after = universeIn(fresh);
    const std::string drop = dropFileText("Jane", "Doe", 1, 1, 2);
    int cuts = 0;
    for (long n = 1;; ++n) {
        bool cut = false;
        for (Survival survival : {Survival::NoneKept, Survival::AllKept, Survival::Random}) {
            SCOPED_TRACE("power gone at operation " + std::to_string(n));
            setUp(game);
            PowerCutFileSystem disk(game.files);
            DirectoryChanges changes(disk);
            disk.cutAt(n);
            try {
                EXPECT_TRUE(replaceRecordFiles(changes));
            } catch (const PowerCut&) {
            }
            cut = disk.wasCut();
            if (!cut) break;
            ++cuts;
            disk.restart(survival, static_cast<unsigned>(n));
            // The new universe is the game's once the marker has reached the disk.
            const bool isNew = game.files.contents(kReplacementMarker).has_value() ||
                               universeIn(game.files) == after;
            // A session that starts only to find its caller out of time.
            ASSERT_EQ(game.play(drop, "", ClockReading{}), exitcode::kOutOfTime);
            EXPECT_TRUE(universeIn(game.files) == (isNew ? after : before))
                << "not the " << (isNew ? "new" : "old") << " universe whole";
            EXPECT_FALSE(game.files.contents(kReplacementMarker));
            for (const char* name : kRecordFiles)
                EXPECT_EQ(game.files.contents(newFileName(name)).has_value(), !isNew) << name;
            // The old universe's journal never meets the new one.
            EXPECT_TRUE(!isNew || !game.files.contents(kJournalFile));
        }
        if (!cut) break;
    }
    EXPECT_GT(cuts, 0);
    std::printf("%d power cuts\n", cuts);
}

TEST(ReplacementRefused, EndsTheStartUpAndIsFinishedByTheNextSession) {
    MemoryGame game;
    const std::string drop = dropFileText("Jane", "Doe", 1, 1, 2);
    MemoryFileSystem fresh;
    Universe::basic().save(fresh);
    const Records after = universeIn(fresh);
    int refused = 0;
    for (long n = 1;; ++n) {
        SCOPED_TRACE("step " + std::to_string(n) + " refused");
        setUp(game);
        game.files.put(kReplacementMarker, "");
        FaultyFileSystem faulty(game.files, kRename | kOtherRemove | kSync);
        faulty.failAt(n);
        game.platform.interposeFiles(&faulty);
        const int code = game.play(drop, "", ClockReading{});
        game.platform.interposeFiles(&game.files);
        // Past the replacement's steps: what failed was the session's own.
        if (code != exitcode::kStartup) {
            EXPECT_EQ(code, exitcode::kOutOfTime);
            EXPECT_TRUE(universeIn(game.files) == after);
            break;
        }
        ++refused;
        // Until its very last step the marker says there is more to do.
        EXPECT_TRUE(game.files.contents(kReplacementMarker) || universeIn(game.files) == after);
        ASSERT_EQ(game.play(drop, "", ClockReading{}), exitcode::kOutOfTime);
        EXPECT_TRUE(universeIn(game.files) == after);
        EXPECT_FALSE(game.files.contents(kReplacementMarker));
    }
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace vex::test
