// Sessions on data files that an old crash or a hand edit has damaged: numbers out of range,
// counts near 65535, truncated, missing and random files. No session may crash or touch memory
// out of bounds (the sanitizers watch), and none may make the damage worse.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>

#include "common/byte_order.h"
#include "common/file_names.h"
#include "door/commands/commands.h"
#include "tests/support/invariants.h"
#include "tests/support/session_scripts.h"
#include "tests/support/soak.h"

namespace vex::test {
namespace {

// Each entry of a damage table is combined with each scripted session and played on a fresh
// in-memory game. Damage to records is applied to the universe before it is saved, and damage to
// files to the saved bytes afterwards, because cut, missing or random files cannot be expressed as
// records. The files are read once the damage is in place and again after the session, so the
// invariants are judged against the damaged state, not a sound one. A last test calls the move
// command directly and checks its exact answer to a warp number that is off the map.
constexpr uint16_t kJane = 4;
constexpr uint16_t kBob = 5;

// The order matters to the seeded damages: one generator runs through the files in turn, so moving
// a name changes the bytes every later file gets.
const char* const kRecordFiles[] = {kPlayerFile, kSectorFile, kPlanetFile, kPortFile};

// An entry normally sets one of the two hooks. The name is only a pointer, so it must be a literal
// or another string that outlives the table.
struct Damage {
    const char* name;
    // Changes the records before they are saved; nullptr for none.
    std::function<void(Universe&)> records = nullptr;
    // Changes the saved files; nullptr for none.
    std::function<void(MemoryFileSystem&)> files = nullptr;
};

// Builds a ship that no caller plays: the ore field carries the owner's number and the equipment
// field the guard value, so neither is cargo here.
PlayerRecord mover(const char* alias, uint16_t sector, uint16_t owner, uint16_t guard) {
    PlayerRecord p = makePlayer("", alias, sector);
    // Overwrites the whole field, whatever makePlayer put there for a ship without a real name.
    p.realName.bytes.fill(0);
    p.fighters = 4000;
    p.mines = 50;
    p.holds = 0;
    p.ore = owner;
    p.equipment = guard;
    p.turns = 65535;
    return p;
}

// Shortens a file to at most `size` bytes. A missing file counts as empty and is put back as an
// empty one.
void cut(MemoryFileSystem& fs, const char* name, std::size_t size) {
    std::string bytes = fs.contents(name).value_or("");
    // Without the minimum, resize would lengthen a shorter file with zero bytes instead of leaving
    // it alone.
    bytes.resize(std::min(size, bytes.size()));
    fs.put(name, bytes);
}

// Every 16-bit field of every record file replaced, one field in `every`, by a value drawn from
// `values`.
void scramble(MemoryFileSystem& fs, unsigned seed, int every, std::vector<uint16_t> values) {
    // A fixed seed gives the same damage on every run, so a failure can be repeated.
    std::mt19937 random(seed);
    for (const char* name : kRecordFiles) {
        std::string bytes = fs.contents(name).value_or("");
        // Pairs are counted from the start of the file, so text bytes are changed as well as
        // numbers. Testing pos + 1 leaves an odd last byte alone and is also right for an empty
        // file, where size() - 1 would wrap round.
        for (std::size_t pos = 0; pos + 1 < bytes.size(); pos += 2) {
            if (random() % every != 0) continue;
            // The second draw is made only for a chosen field. `values` must not be empty, since
            // its size is the divisor.
            putU16(reinterpret_cast<uint8_t*>(bytes.data() + pos),
                   values[random() % values.size()]);
        }
        fs.put(name, bytes);
    }
}

void randomFiles(MemoryFileSystem& fs, unsigned seed) {
    std::mt19937 random(seed);
    for (const char* name : kRecordFiles) {
        // The length runs from 0 to 19999 without regard to record sizes, so a file may be empty
        // or end in the middle of a record.
        std::string bytes(random() % 20000, '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        fs.put(name, bytes);
    }
}

std::vector<Damage> damages() {
    std::vector<Damage> d = {
        {"warps of 0 and above 200",
         [](Universe& u) {
             // Zero, the first number past sector 200, and the largest a 16-bit field can hold.
             u.sectors[1].warps = {0, 201, 65535};
             u.sectors[2].warps = {0, 0, 0};
             u.sectors[56].warps = {57, 9999, 0};
         }},
        {"planets and ports past the ends of their files",
         [](Universe& u) {
             u.sectors[1].planet = 14;
             u.sectors[1].port = 51;
             u.sectors[2].planet = 65535;
             u.sectors[2].port = 65535;
             u.sectors[56].port = 300;
         }},
        {"owners out of range",
         [](Universe& u) {
             u.sectors[1].owner = 201;
             u.sectors[1].fighters = 10;
             u.sectors[1].fightersOwner = 65535;
             u.sectors[1].mines = 5;
             u.sectors[1].minesOwner = 300;
             u.sectors[2].owner = 65535;
             u.sectors[57].owner = 9999;
             // Gives each planet a different bad owner, 60001 to 60011, all still within 16 bits.
             for (int p : {1, 3, 5, 11}) u.planets[p].owner = static_cast<uint16_t>(60000 + p);
             u.ports[1].owner = 65535;
             u.ports[2].owner = 201;
         }},
        {"ships outside the map",
         [](Universe& u) {
             u.players[kJane].sector = 201;
             u.players[kBob].sector = 65535;
         }},
        {"a ship in the factions' sector 9999",
         [](Universe& u) { u.players[kJane].sector = 9999; }},
        {"counts near 65535",
         [](Universe& u) {
             // Record 0 is the template, so it is damaged along with the two callers. The three
             // cargo fields add up to 196604, which no longer fits in 16 bits.
             for (PlayerRecord* p : {&u.players[kJane], &u.players[kBob], &u.players[0]}) {
                 p->fighters = 65535;
                 p->mines = 65535;
                 p->holds = 65535;
                 p->ore = 65534;
                 p->organics = 65535;
                 p->equipment = 65535;
                 p->credits = 65535;
                 p->turns = 65535;
             }
             u.sectors[1].fighters = 65535;
             u.sectors[1].fightersOwner = kBob;
             u.sectors[1].mines = 65535;
             u.sectors[1].minesOwner = kJane;
             for (PlanetRecord& p : u.planets) {
                 p.ore = p.organics = p.equipment = 65535;
                 p.oreDaily = p.organicsDaily = p.equipmentDaily = 65535;
                 p.fighters = p.fightersDaily = p.mines = p.minesDaily = p.credits = 65535;
             }
             for (PortRecord& p : u.ports) {
                 for (Product pr : kProducts) p.product(pr) = {65535, 65535, 65535, 'B'};
                 p.credits = 65535;
             }
         }},
        {"patrols and drones gone astray",
         [](Universe& u) {
             // Appending leaves the existing players' record numbers unchanged. The six ships mix
             // bad sectors with bad owners, so that each is also met on its own.
             u.players.push_back(mover("A Federation Patrol", 65535, 1, 0));
             u.players.push_back(mover("A Venusian Patrol", 201, 65535, 0));
             u.players.push_back(mover("A Martian Patrol", 1, 0, 0));
             u.players.push_back(mover("Perimeter Defense Drone", 300, kJane, 123));
             u.players.push_back(mover("Perimeter Defense Drone", 1, 65535, 0));
             u.players.push_back(mover("Perimeter Defense Drone", 1, 9999, 123));
         }},
        {"planets and ports outside the map",
         [](Universe& u) {
             u.planets[3].sector = 0;
             u.planets[2].sector = 65535;
             u.planets[4].sector = 201;
             u.planets[12].sector = 9999;
             u.ports[1].sector = 65535;
             u.ports[2].sector = 0;
         }},
        {"faction and template records damaged",
         [](Universe& u) {
             for (int f = 1; f <= 3; ++f) u.players[f].sector = static_cast<uint16_t>(f * 300);
             u.players[kFederation].lastPlayed = 0xFFFF;
             u.players[0].sector = 65535;
         }},
        {"texts without an end",
         [](Universe& u) {
             // Filling every byte leaves neither a terminator nor padding to stop at; 0xFF and
             // 0x85 below also lie outside ASCII.
             for (PlayerRecord& p : u.players) p.alias.bytes.fill('A');
             for (PlanetRecord& p : u.planets) p.name.bytes.fill(0xFF);
             for (PortRecord& p : u.ports) p.name.bytes.fill(0x85);
             u.players[kJane].realName.bytes.fill('J');
         }},
        {"port modes neither B nor S",
         [](Universe& u) {
             for (PortRecord& p : u.ports) {
                 p.ore.mode = 0;
                 p.organics.mode = 'X';
                 p.equipment.mode = 0xFF;
             }
         }},
        {"the player file cut inside Jane's record", nullptr,
         [](MemoryFileSystem& fs) { cut(fs, kPlayerFile, kJane * PlayerRecord::kSize + 40); }},
        {"the player file cut inside the template", nullptr,
         [](MemoryFileSystem& fs) { cut(fs, kPlayerFile, 50); }},
        {"the sector file cut short", nullptr,
         [](MemoryFileSystem& fs) { cut(fs, kSectorFile, 100 * SectorRecord::kSize + 7); }},
        {"the planet file cut short", nullptr,
         [](MemoryFileSystem& fs) { cut(fs, kPlanetFile, 5 * PlanetRecord::kSize); }},
        {"the port file emptied", nullptr, [](MemoryFileSystem& fs) { cut(fs, kPortFile, 0); }},
        {"fields scrambled with edge values", nullptr,
         [](MemoryFileSystem& fs) {
             // About one field in five changes, with values on both sides of the limit of 200.
             scramble(fs, 1, 5, {0, 1, 3, 4, 199, 200, 201, 9999, 65535});
         }},
        {"fields scrambled with small numbers", nullptr,
         [](MemoryFileSystem& fs) {
             // Small numbers mostly pass a range check, so these fields tend to point at wrong but
             // existing records.
             scramble(fs, 2, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
         }},
    };
    for (const char* name : kRecordFiles)
        d.push_back({name, nullptr, [name](MemoryFileSystem& fs) { fs.remove(name); }});
    // The seed is captured by value because the damage runs long after this loop has ended. A soak
    // factor of 1 gives four random sets, a factor of 3 gives twelve.
    for (unsigned seed = 1; seed <= 4u * static_cast<unsigned>(soakFactor()); ++seed)
        d.push_back(
            {"random bytes", nullptr, [seed](MemoryFileSystem& fs) { randomFiles(fs, seed); }});
    return d;
}

TEST(DamagedFiles, NoSessionCrashesOrMakesTheDamageWorse) {
    // The script's own exit code is not demanded, since damage can send a session down another
    // path where its keys no longer fit.
    const std::set<int> allowed = {0, 3, 4, 6, 8, 9};
    int sessions = 0;
    for (const Damage& damage : damages()) {
        for (const SessionScript& original : sessionScripts()) {
            SCOPED_TRACE(std::string(damage.name) + ", " + original.name);
            // A copy, so that wrapping the set-up leaves the shared script as it was for the next
            // damage.
            SessionScript script = original;
            if (damage.records) {
                script.setUp = [&original, &damage](Universe& u) {
                    // The script's set-up goes first; run the other way round, it could overwrite
                    // the damage.
                    original.setUp(u);
                    damage.records(u);
                };
            }
            MemoryGame game;
            setUpGame(game, script);
            // Must follow setUpGame, which puts the files there to be damaged.
            if (damage.files) damage.files(game.files);
            // Read after the damage, so that only what the session itself changes can count as a
            // breach.
            const GameFiles before = GameFiles::read(game.files);
            const int code = playScript(game, script);
            ++sessions;
            EXPECT_TRUE(allowed.contains(code)) << "exit code " << code;
            EXPECT_EQ(describeBreaches(invariantBreaches(before, GameFiles::read(game.files))), "");
        }
    }
    std::printf("%d sessions on damaged files\n", sessions);
}

// A warp slot that a damaged file leaves holding a number above 200 leads nowhere: the move is
// refused as for a sector that is no warp, and the ship stays on the map.
TEST(DamagedFiles, AMoveAlongAWarpOffTheMapIsRefused) {
    DoorFixture fx;
    Universe u = scriptUniverse();
    // Both bad numbers really stand in warp slots, so comparing the typed number with the slots
    // alone would let the move through.
    u.sectors[1].warps = {2, 201, 65535};
    // The files must be saved before the door is opened on them.
    u.save(fx.dir);
    fx.platform.line.hangUpWhenDrained = false;
    fx.open(false);
    fx.playAs(kJane);
    fx.type("201\r");
    EXPECT_EQ(moveCommand(*fx.door), After::LoopTop);
    EXPECT_EQ(fx.takeOutput(),
              "\r\n 300 turns left, 30 minutes left\r\nMove to what sector? 201\r\n"
              "You can't get there from here!\r\n");
    fx.playAs(kJane);
    fx.type("65535\r");
    EXPECT_EQ(moveCommand(*fx.door), After::LoopTop);
    EXPECT_NE(fx.takeOutput().find("You can't get there from here!"), std::string::npos);
    // Reads the player back from the saved files, so it covers both refused moves as they stand on
    // disk.
    EXPECT_EQ(loadPlayers(fx.dir)[kJane].sector, 1);
}

}  // namespace
}  // namespace vex::test
