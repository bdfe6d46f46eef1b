// The invariant checker reports each kind of damage a run can do, and nothing else.
#include "tests/support/invariants.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/byte_order.h"
#include "tests/support/door_fixture.h"
#include "tests/support/memory_file_system.h"

namespace vex::test {
namespace {

// Builds a small game, turns it into file bytes, damages those bytes at known offsets and compares
// the breaches found with the exact messages expected. filesOf saves a Universe through a
// short-lived MemoryFileSystem and returns strings of its own, which the tests then edit directly.
// An offset is the record number times the record size plus the field's place: 20 bytes for a
// sector, 62 for a planet, 63 for a port, 92 for a player. Jane Doe is record 5, the last that
// withPlayers makes, and the player cases rely on that position.
GameFiles filesOf(const Universe& u, const std::string& log) {
    MemoryFileSystem fs;
    u.save(fs);
    fs.put("ZARN.LOG", log);
    return GameFiles::read(fs);
}

Universe withPlayers() {
    Universe u = Universe::basic();
    u.players.push_back(makePlayer("", "Federation patrol", 40));
    u.players.push_back(makePlayer("Jane Doe", "Jane", 5));
    return u;
}

// Overwrites two bytes in place and never lengthens the file, so the file must be present and
// offset + 2 must not pass its end.
void put16(std::optional<std::string>& file, std::size_t offset, uint16_t v) {
    putU16(reinterpret_cast<uint8_t*>(file->data()) + offset, v);
}

TEST(Invariants, ReportEachKindOfDamage) {
    const GameFiles before = filesOf(withPlayers(), "\r\n03-05 09:07 Jane logged in for play");
    struct Case {
        const char* what;
        std::function<void(GameFiles&)> damage;
        std::vector<std::string> breaches;
    };
    const std::vector<Case> cases = {
        {"nothing", [](GameFiles&) {}, {}},
        {"the log grew", [](GameFiles& f) { *f.log += "\r\n03-05 09:08 New player: Bob"; }, {}},
        {"a new player",
         [](GameFiles& f) {
             // The name is new and appears once afterwards, so the added record is growth and no
             // breach.
             PlayerRecord p = makePlayer("Bob Roe", "Bob", 1);
             std::array<uint8_t, PlayerRecord::kSize> raw{};
             p.encode(raw);
             f.players->append(reinterpret_cast<const char*>(raw.data()), raw.size());
         },
         {}},
        {"half a record",
         [](GameFiles& f) { f.sectors->append(10, '\0'); },
         {"SECTORS.DAT: 4030 bytes are not a whole number of 20-byte records"}},
        {"a lost player",
         [](GameFiles& f) { f.players->resize(5 * PlayerRecord::kSize); },
         {"ZARN.DAT shrank from 6 to 5 records", "player \"Jane Doe\": 1 records before, 0 after"}},
        {"a doubled player",
         [](GameFiles& f) { f.players->append(f.players->substr(5 * 92)); },
         {"player \"Jane Doe\": 1 records before, 2 after"}},
        {"a warp",
         [](GameFiles& f) { put16(f.sectors, 17 * 20, 0); },
         {"sector 17: warps 18 16 27 became 0 16 27"}},
        {"a planet moved",
         [](GameFiles& f) { put16(f.planets, 5 * 62 + 58, 7); },
         {"sector 55: planet 5 does not lie in it"}},
        {"a port out of its file",
         [](GameFiles& f) { put16(f.sectors, 53 * 20 + 8, 51); },
         {"sector 53: port 51 does not lie in it"}},
        {"owners",
         [](GameFiles& f) {
             // Lists are compared in order: planet and port come first although the sector is
             // damaged first. 0xFFFF must be reported as 65535, not as -1.
             put16(f.sectors, 9 * 20 + 18, 201);
             put16(f.sectors, 9 * 20 + 12, 0xFFFF);
             put16(f.planets, 2 * 62 + 36, 300);
             put16(f.ports, 7 * 63 + 59, 999);
         },
         {"planet 2: owner 300", "port 7: owner 999", "sector 9: fighters' owner 65535",
          "sector 9: owner 201"}},
        {"a ship off the map",
         [](GameFiles& f) { put16(f.players, 5 * 92 + 72, 201); },
         {"ship 5: in sector 201"}},
        {"the log rewritten",
         [](GameFiles& f) { (*f.log)[5] = '4'; },
         {"ZARN.LOG did not only grow"}},
        {"a file gone",
         [](GameFiles& f) { f.players.reset(); },
         {"ZARN.DAT was lost", "player \"Jane Doe\": 1 records before, 0 after"}},
    };
    for (const Case& c : cases) {
        // Each case damages its own copy, strings included, so nothing carries over to the next
        // one.
        GameFiles after = before;
        c.damage(after);
        EXPECT_EQ(invariantBreaches(before, after), c.breaches) << c.what;
    }
}

TEST(Invariants, DamageThatWasThereBeforeIsNotCountedAgain) {
    GameFiles before = filesOf(withPlayers(), "");
    put16(before.sectors, 9 * 20 + 18, 201);
    put16(before.planets, 5 * 62 + 58, 7);
    before.players->append(3, 'x');
    GameFiles after = before;
    // With the 3 stray bytes the file has 555 bytes, and cutting it to 552 still leaves 6 whole
    // records, so it does not count as shrunk.
    after.players->resize(6 * PlayerRecord::kSize);
    EXPECT_EQ(invariantBreaches(before, after), std::vector<std::string>{});
}

TEST(Invariants, ANewPlayerMayTakeOverADestroyedShipOnlyInAFullGame) {
    Universe u = withPlayers();
    u.players[5].sector = 0;
    while (u.players.size() <= kLastShip) u.players.push_back(makePlayer("", "drone", 3));
    // Copied after the game is filled, so that record 5 is the only difference between the two.
    Universe taken = u;
    taken.players[5] = makePlayer("Bob Roe", "Bob", 1);
    EXPECT_EQ(invariantBreaches(filesOf(u, ""), filesOf(taken, "")), std::vector<std::string>{});

    // Both sides lose their last record: that leaves room for a newcomer, so replacing Jane is now
    // a breach, while equal lengths keep a shrinkage message out of the result.
    u.players.pop_back();
    taken.players.pop_back();
    EXPECT_EQ(invariantBreaches(filesOf(u, ""), filesOf(taken, "")),
              std::vector<std::string>{"player \"Jane Doe\": 1 records before, 0 after"});
}

}  // namespace
}  // namespace vex::test
