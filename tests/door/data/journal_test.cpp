// The journal: a transaction's writes reach the record files all together or not at all, after
// any end of the session that wrote them, and a journal is only ever applied to its own universe.
#include "door/data/journal.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/file_names.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/power_cut_file_system.h"

namespace vex {
namespace {

using test::FaultyFileSystem;
using test::MemoryFileSystem;
using test::PowerCut;
using test::PowerCutFileSystem;

constexpr std::array<std::pair<const char*, RecordFile>, 4> kFiles = {{
    {kPlayerFile, RecordFile::Player},
    {kSectorFile, RecordFile::Sector},
    {kPlanetFile, RecordFile::Planet},
    {kPortFile, RecordFile::Port},
}};

std::span<const uint8_t> bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// The four record files in memory, each session of the game a Journal on handles of its own.
struct Game {
    MemoryFileSystem memory;
    FileSystem* fs = &memory;

    Game() {
        memory.put(kPlayerFile, std::string(4 * 92, 'p'));
        std::string sectors;
        for (int s = 0; s <= 200; ++s) {
            sectors += std::string(6, static_cast<char>('A' + s % 26));  // the warps
            sectors += std::string(14, 's');
        }
        memory.put(kSectorFile, sectors);
        memory.put(kPlanetFile, std::string(14 * 62, 'l'));
        memory.put(kPortFile, std::string(51 * 63, 'o'));
    }

    // A new session: the last one's handles are gone with its process.
    std::unique_ptr<Journal> session(bool recover = true) {
        memory.closeAll();
        auto j = std::make_unique<Journal>(*fs);
        for (const auto& [name, which] : kFiles) j->attach(which, *fs->open(name, true));
        if (recover) {
            EXPECT_TRUE(j->recover());
        }
        return j;
    }
    // A node of the shared game: a session beside the others, each with handles of its own.
    std::unique_ptr<Journal> node(FileSystem& on) {
        auto j = std::make_unique<Journal>(on);
        for (const auto& [name, which] : kFiles) j->attach(which, *on.open(name, true));
        return j;
    }
    std::array<std::string, 4> files() const {
        std::array<std::string, 4> out;
        for (std::size_t i = 0; i < kFiles.size(); ++i) out[i] = *memory.contents(kFiles[i].first);
        return out;
    }
};

// Where two sets of the files differ ("" when they do not), short enough for a failure message.
std::string differences(const std::array<std::string, 4>& a, const std::array<std::string, 4>& b) {
    std::string out;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        std::size_t at = 0;
        while (at < a[i].size() && at < b[i].size() && a[i][at] == b[i][at]) ++at;
        out += std::string(kFiles[i].first) + " from byte " + std::to_string(at) + " (lengths " +
               std::to_string(a[i].size()) + ", " + std::to_string(b[i].size()) + "); ";
    }
    return out;
}

// A purchase: the player record written, then the port's, then a new record appended.
void purchase(Journal& j, char mark) {
    EXPECT_EQ(j.write(RecordFile::Player, 4 * 92 - 92, bytes(std::string(92, mark))), 92);
    EXPECT_EQ(j.write(RecordFile::Port, 63, bytes(std::string(63, mark))), 63);
    EXPECT_EQ(j.write(RecordFile::Planet, 14 * 62, bytes(std::string(62, mark))), 62);
}

TEST(Journal, ASessionEndedMidTransactionIsRolledBackToWhereItBegan) {
    Game g;
    const auto before = g.files();
    {
        auto j = g.session();
        purchase(*j, '1');  // and the session dies
    }
    g.session();
    EXPECT_EQ(differences(g.files(), before), "");

    // A transaction committed stays; the next one, unfinished, goes back to it.
    std::array<std::string, 4> afterFirst;
    {
        auto j = g.session();
        purchase(*j, '1');
        EXPECT_TRUE(j->commit());
        afterFirst = g.files();
        purchase(*j, '2');
        EXPECT_TRUE(j->write(RecordFile::Player, 0, bytes(std::string(92, '2'))));
        EXPECT_TRUE(j->commit());
        purchase(*j, '3');
    }
    EXPECT_NE(differences(afterFirst, before), "");
    auto j = g.session();
    const auto afterSecond = g.files();
    EXPECT_EQ(afterSecond[0].substr(0, 92), std::string(92, '2'));
    EXPECT_EQ(afterSecond[2].size(), 15u * 62);  // the appended record, once
    // Emptied at the session's end: nothing left to roll back, and the files as they were.
    purchase(*j, '4');
    EXPECT_TRUE(j->commit());
    const auto last = g.files();
    EXPECT_TRUE(j->empty());
    g.session();
    EXPECT_EQ(differences(g.files(), last), "");
}

// A service bought is a flag file made and the credits paid: the two go back together.
TEST(Journal, DailyFlagFilesGoBackWithTheRecords) {
    Game g;
    g.memory.put("PLYR005.B", "");
    const auto before = g.files();
    {
        auto j = g.session();
        ASSERT_TRUE(j->beforeFlagChange());
        g.memory.put("PLYR004.C", "");
        g.memory.remove("PLYR005.B");
        purchase(*j, '1');
    }
    g.session();
    EXPECT_EQ(g.memory.list(), (std::vector<std::string>{kPlanetFile, "PLYR005.B", kPortFile,
                                                         kSectorFile, kPlayerFile, kJournalFile}));
    EXPECT_EQ(differences(g.files(), before), "");

    // Once the transaction has ended, they stay.
    {
        auto j = g.session();
        ASSERT_TRUE(j->beforeFlagChange());
        g.memory.put("PLYR004.C", "");
        purchase(*j, '1');
        EXPECT_TRUE(j->commit());
        purchase(*j, '2');
    }
    g.session();
    EXPECT_TRUE(g.memory.contents("PLYR004.C"));
}

TEST(Journal, ATornImageLeavesTheOneBeforeIt) {
    Game g;
    std::array<std::string, 4> committed;
    {
        auto j = g.session();
        purchase(*j, '1');
        EXPECT_TRUE(j->commit());
        committed = g.files();
        purchase(*j, '2');
        EXPECT_TRUE(j->commit());
    }
    // A power cut tore the last image: the undo image went to the first slot, the first end's
    // to the second, and the second end's to the first again.
    std::string journal = *g.memory.contents(kJournalFile);
    ASSERT_GT(journal.size(), 4096u + 65536u);
    journal[4096 + 100] ^= 1;
    g.memory.put(kJournalFile, journal);
    g.memory.reboot();
    g.session();
    EXPECT_EQ(differences(g.files(), committed), "");
}

// The shared game hands the files from node to node with the end's image left in the journal
// (synced) and the files not synced. In the same boot the files are what was written: a holding
// that finished stays, one whose node died at work goes back, and what another program wrote
// meanwhile (nobody at work) is kept and becomes the next holding's start. After a new start of
// the system the image goes back whatever the files hold.
TEST(Journal, TheSharedGameRollsBackOnlyWorkCutShortOrAfterANewBoot) {
    Game g;
    auto ann = g.node(g.memory);
    ASSERT_TRUE(ann->recover());
    purchase(*ann, '1');
    ASSERT_TRUE(ann->handOver());
    const auto first = g.files();

    // Bob takes the files: Ann's holding finished, so nothing goes back; he dies at work.
    {
        auto bob = g.node(g.memory);
        ASSERT_TRUE(bob->recover());
        EXPECT_EQ(differences(g.files(), first), "");
        purchase(*bob, '2');
    }
    ASSERT_TRUE(ann->recover());
    EXPECT_EQ(differences(g.files(), first), "");

    // A sysop's tool writes while Ann thinks; her next holding begins from its bytes.
    g.memory.put(kPortFile, std::string(51 * 63, 'T'));
    const auto tooled = g.files();
    ASSERT_TRUE(ann->recover());
    EXPECT_EQ(differences(g.files(), tooled), "");
    purchase(*ann, '3');
    {
        auto cy = g.node(g.memory);
        ASSERT_TRUE(cy->recover());  // Ann died at work
        EXPECT_EQ(differences(g.files(), tooled), "");
        purchase(*cy, '4');
        ASSERT_TRUE(cy->commit());  // a key wait while the files are held
        purchase(*cy, '5');
        ASSERT_TRUE(cy->handOver());
    }
    const auto last = g.files();
    ASSERT_TRUE(ann->recover());
    EXPECT_EQ(differences(g.files(), last), "");

    // Written after the last image and never synced: gone with a new start of the system.
    g.memory.put(kPortFile, std::string(51 * 63, 'U'));
    g.memory.reboot();
    g.session();
    EXPECT_EQ(differences(g.files(), last), "");
}

// Holdings of three nodes, with a key wait inside one, flag files, and one node's session ending
// while the others play on; the power goes at each operation, whatever the disk kept of what was
// not synced, and the system starts again: the files are as the last holding that finished left
// them, or as the one in progress would have, never older.
TEST(Journal, APowerCutInTheSharedGameLosesNoHoldingThatFinished) {
    struct Run {
        std::vector<std::array<std::string, 4>> finished;  // the files after each step ended
        std::vector<std::vector<std::string>> flags;
    };
    auto flagsOf = [](MemoryFileSystem& m) {
        std::vector<std::string> out;
        for (const std::string& name : m.list())
            if (name.starts_with("PLYR")) out.push_back(name);
        return out;
    };
    auto play = [&](Game& g, FileSystem& fs, Run& run) {
        auto ended = [&](bool done) {
            ASSERT_TRUE(done);
            run.finished.push_back(g.files());
            run.flags.push_back(flagsOf(g.memory));
        };
        auto ann = g.node(fs), bob = g.node(fs), cy = g.node(fs);
        ASSERT_TRUE(ann->recover());
        purchase(*ann, '1');
        ended(ann->handOver());
        ASSERT_TRUE(bob->recover());
        purchase(*bob, '2');
        ended(bob->commit());
        // Sector 1's forces (its warps, the first 6 bytes, never change).
        EXPECT_EQ(
            bob->write(RecordFile::Sector, 20, bytes(std::string(6, 'B') + std::string(14, 'f'))),
            20);
        ended(bob->handOver());
        ASSERT_TRUE(ann->recover());
        ASSERT_TRUE(ann->beforeFlagChange());
        fs.close(*fs.create("PLYR004.C"));
        purchase(*ann, '3');
        ended(ann->handOver());
        ASSERT_TRUE(cy->recover());
        purchase(*cy, '4');
        ended(cy->empty());  // his session's end
        ASSERT_TRUE(bob->recover());
        purchase(*bob, '5');
        ended(bob->handOver());
        ASSERT_TRUE(ann->recover());
        ASSERT_TRUE(ann->beforeFlagChange());
        ASSERT_TRUE(fs.remove("PLYR004.C"));
        purchase(*ann, '6');
        ended(ann->handOver());
    };
    long operations = 0;
    Run reference;
    {
        Game g;
        reference.finished.push_back(g.files());
        reference.flags.push_back(flagsOf(g.memory));
        PowerCutFileSystem disk(g.memory);
        play(g, disk, reference);
        operations = disk.operations();
    }
    ASSERT_EQ(reference.finished.size(), 8u);
    for (long n = 1; n <= operations; ++n) {
        for (auto survival :
             {PowerCutFileSystem::Survival::NoneKept, PowerCutFileSystem::Survival::AllKept,
              PowerCutFileSystem::Survival::Random}) {
            SCOPED_TRACE("power gone at operation " + std::to_string(n) + ", survival " +
                         std::to_string(static_cast<int>(survival)));
            Game g;
            Run run;
            PowerCutFileSystem disk(g.memory);
            disk.cutAt(n);
            try {
                play(g, disk, run);
            } catch (const PowerCut&) {
            }
            ASSERT_TRUE(disk.wasCut());
            disk.restart(survival, static_cast<unsigned>(n));
            g.session();
            const std::size_t done = run.finished.size();  // steps ended before the cut
            const auto found = g.files();
            const auto flags = flagsOf(g.memory);
            const bool asLast = differences(found, reference.finished[done]) == "" &&
                                flags == reference.flags[done];
            const bool asNext = done + 1 < reference.finished.size() &&
                                differences(found, reference.finished[done + 1]) == "" &&
                                flags == reference.flags[done + 1];
            EXPECT_TRUE(asLast || asNext)
                << "after " << done << " steps: " << differences(found, reference.finished[done]);
            if (::testing::Test::HasFailure()) return;
        }
    }
}

TEST(Journal, AJournalNotWholeOrOfAnotherUniverseIsEmptiedAndTheFilesKept) {
    struct Case {
        const char* what;
        std::function<void(Game&)> meanwhile;
    };
    const Case cases[] = {
        {"header damaged",
         [](Game& g) {
             std::string journal = *g.memory.contents(kJournalFile);
             journal[3] = 'x';
             g.memory.put(kJournalFile, journal);
         }},
        {"a new universe",
         [](Game& g) {
             std::string sectors = *g.memory.contents(kSectorFile);
             sectors[20 * 7 + 2] = '!';  // a warp of sector 7
             g.memory.put(kSectorFile, sectors);
         }},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.what);
        Game g;
        {
            auto j = g.session();
            purchase(*j, '1');
        }
        tc.meanwhile(g);
        const auto found = g.files();
        g.session();
        EXPECT_EQ(differences(g.files(), found), "");
        EXPECT_EQ(g.memory.contents(kJournalFile), "");
    }
}

TEST(Journal, AWriteIsRefusedWhenItsImageCannotBeSaved) {
    struct Case {
        const char* what;
        unsigned kind;
        long nth;
    };
    const Case cases[] = {{"header not written", test::kOtherWrite, 1},
                          {"image not written", test::kOtherWrite, 2},
                          {"header not synced", test::kSync, 1},
                          // The first read finds whether the write changes the port file.
                          {"files not read", test::kDataRead, 2}};
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.what);
        Game g;
        FaultyFileSystem faulty(g.memory, tc.kind);
        g.fs = &faulty;
        const auto before = g.files();
        auto j = g.session(false);
        faulty.failAt(tc.nth);
        EXPECT_EQ(j->write(RecordFile::Port, 63, bytes(std::string(63, 'x'))), -1);
        EXPECT_EQ(differences(g.files(), before), "");
        // A failed sync leaves nothing known: no further write, no commit.
        const bool broken = tc.kind == test::kSync;
        EXPECT_EQ(j->write(RecordFile::Port, 63, bytes(std::string(63, 'x'))), broken ? -1 : 63);
        EXPECT_EQ(j->commit(), !broken);
    }
}

// What a failed sync stored is not known: the next session finds the transaction whole or not
// at all, and this one writes nothing more.
TEST(Journal, AFailedSyncAtTheEndStopsAllFurtherWork) {
    Game g;
    FaultyFileSystem faulty(g.memory, test::kSync);
    g.fs = &faulty;
    const auto before = g.files();
    std::array<std::string, 4> after;
    {
        auto j = g.session();
        purchase(*j, '1');
        after = g.files();
        faulty.failAt(1);  // the image of the end
        EXPECT_FALSE(j->commit());
        EXPECT_EQ(j->write(RecordFile::Port, 0, bytes(std::string(63, 'x'))), -1);
        EXPECT_FALSE(j->empty());
        EXPECT_EQ(differences(g.files(), after), "");
    }
    g.session();
    EXPECT_TRUE(differences(g.files(), before).empty() || differences(g.files(), after).empty());
}

TEST(Journal, FilesGrownPastTheSlotsBeginANewGeneration) {
    Game g;
    std::array<std::string, 4> committed;
    {
        auto j = g.session();
        purchase(*j, '1');
        EXPECT_TRUE(j->commit());
        // Asteroids past the room of the slots (64 KiB, for images of up to 32 KiB).
        for (uint64_t n = 15; n < 600; ++n)
            EXPECT_EQ(j->write(RecordFile::Planet, n * 62, bytes(std::string(62, 'a'))), 62);
        EXPECT_TRUE(j->commit());
        committed = g.files();
        purchase(*j, '2');
    }
    g.session();
    EXPECT_EQ(differences(g.files(), committed), "");
}

}  // namespace
}  // namespace vex
