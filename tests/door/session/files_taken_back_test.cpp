// The shared game: a node that died at work on the files (killed between two writes of one
// command) leaves them to the next node as they were before its command, rolled back when that
// node takes them, before it reads anything.
#include <gtest/gtest.h>

#include "common/file_names.h"
#include "door/data/journal.h"
#include "tests/support/door_fixture.h"
#include "tests/support/session_checks.h"
#include "tests/support/settled_universe.h"

namespace vex {
namespace {

constexpr uint16_t kToday = 0x0305;  // the fixture's clock
constexpr uint16_t kAce = 7;

// Another node's command that writes Ace's ship and the sector it is in, and dies before its
// transaction ends: its journal is left as it was.
void anotherNodeDiesAtWork(FileSystem& fs) {
    Journal journal(fs);
    std::vector<FileSystem::Handle> handles;
    for (auto [name, which] : {std::pair{kPlayerFile, RecordFile::Player},
                               {kSectorFile, RecordFile::Sector},
                               {kPlanetFile, RecordFile::Planet},
                               {kPortFile, RecordFile::Port}}) {
        handles.push_back(*fs.open(name, true));
        journal.attach(which, handles.back());
    }
    ASSERT_TRUE(journal.recover());
    PlayerRecord robbed = test::makePlayer("Jane Doe", "Ace", 20);
    robbed.credits = 1;
    std::array<uint8_t, PlayerRecord::kSize> ship{};
    robbed.encode(ship);
    ASSERT_EQ(journal.write(RecordFile::Player, kAce * PlayerRecord::kSize, ship), 92);
    std::array<uint8_t, SectorRecord::kSize> sector{};
    ASSERT_EQ(fs.read(handles[1], 20 * SectorRecord::kSize, sector), 20);
    SectorRecord taken;
    taken.decode(sector);
    taken.fighters = 999;
    taken.encode(sector);
    ASSERT_EQ(journal.write(RecordFile::Sector, 20 * SectorRecord::kSize, sector), 20);
    for (auto h : handles) fs.close(h);
}

TEST(FilesTakenBack, ANodeThatDiedAtWorkIsRolledBackBeforeTheNextCommandReads) {
    test::DoorFixture f;
    test::ScriptedLocks locks;
    test::Universe u = test::settledUniverse(kToday);
    PlayerRecord ace = test::makePlayer("Jane Doe", "Ace", 20);
    ace.credits = 5000;
    ace.lastPlayed = 0x0304;
    u.players.push_back(ace);
    u.save(f.dir);
    f.options.shared = true;
    f.platform.locks = &locks;
    f.platform.line.hangUpWhenDrained = false;
    // While Ace's caller decides on his next command, another node takes the files and dies.
    f.platform.line.onReceive = [&](uint8_t k) {
        if (k == 'I') anotherNodeDiesAtWork(f.platform.files());
    };
    const auto before = test::loadPlayers(f.dir)[kAce];
    f.type("\rXI\rQY");
    EXPECT_EQ(f.runSession(test::dropFileText("Jane", "Doe", 1, 1, 60)), exitcode::kNormal);
    const std::string& out = f.platform.line.output;
    const std::string info = out.substr(out.rfind("Player information for "));
    EXPECT_TRUE(test::contains(info, "Credits:   5000")) << test::visible(info);
    EXPECT_EQ(test::loadPlayers(f.dir)[kAce].credits, before.credits);
    EXPECT_EQ(test::loadSectors(f.dir)[20].fighters, u.sectors[20].fighters);
}

}  // namespace
}  // namespace vex
