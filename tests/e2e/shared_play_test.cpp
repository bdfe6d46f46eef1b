// The built game on several nodes at once (zarn --shared over pipes), callers doing at the same
// moment what touches the same records: every unit and credit is accounted for afterwards, and
// the game keeps its invariants, however the commands interleave.
#include <gtest/gtest.h>

#include <numeric>
#include <random>

#include "common/date_word.h"
#include "common/file_names.h"
#include "door/platform/platform_posix.h"
#include "door/world/events.h"
#include "tests/support/bbs_nodes.h"
#include "tests/support/door_fixture.h"
#include "tests/support/invariants.h"
#include "tests/support/session_checks.h"
#include "tests/support/settled_universe.h"
#include "tests/support/soak.h"

namespace vex::test {
namespace {

// Past the login of a returning player whether or not the day brings the alien warning (on a
// plain day the X is a bad command).
const std::string kLogin = "\r\rX";
constexpr uint16_t kFirstCaller = 7;  // after the patrols of the settled universe

uint16_t today() {
    const ClockReading now = SystemClock().now();
    return dateWord(now.month, now.day);
}

// A sector without port or planet that is no storm sector today (attacks there are refused).
uint16_t calmSector() {
    FakePlatform platform("/nonexistent");
    platform.clockStub.reading = SystemClock().now();
    Door door(platform);
    chooseIonStorms(door);
    const auto& storms = door.world.stormSectors;
    uint16_t s = 100;
    while (std::find(storms.begin(), storms.end(), s) != storms.end()) s += 3;
    return s;
}

// One piece per key, so that the nodes' keys interleave as finely as they can.
Script keyByKey(const std::string& keys) {
    Script s;
    for (char k : keys) s.emplace_back(1, k);
    return s;
}

Script operator+(Script a, const Script& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Script repeated(const Script& s, int times) {
    Script out;
    for (int i = 0; i < times; ++i) out = out + s;
    return out;
}

struct Scenario {
    // The callers' ships (players 7 up, one per node) and what they meet; each node's script.
    std::function<std::vector<Script>(Universe&, int nodes)> setUp;
    // The scenario's own account, from the files before and after and the log's new entries.
    std::function<void(const Universe& before, const Universe& after, const std::string& log)>
        check;
};

Universe load(const TempDir& dir) {
    return {loadPlayers(dir), loadSectors(dir), loadPlanets(dir), loadPorts(dir)};
}

template <typename Value>
int sumOverCallers(const Universe& u, Value value) {
    int sum = 0;
    for (std::size_t n = kFirstCaller; n < u.players.size(); ++n) sum += value(u.players[n]);
    return sum;
}

// Plays the scenario with 2 to 8 nodes, several times each with other timings.
void playOften(const Scenario& scenario, unsigned seed) {
    std::mt19937 random(seed);
    const int rounds = 2 * soakFactor();
    for (int round = 0; round < rounds && !::testing::Test::HasFailure(); ++round) {
        for (int nodes : {2, 3, 5, 8}) {
            SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(nodes) +
                         " nodes");
            TempDir dir;
            const uint16_t day = today();
            Universe u = settledUniverse(day);
            const std::vector<Script> scripts = scenario.setUp(u, nodes);
            u.save(dir);
            dir.write(kLogFile, "");
            const Universe before = load(dir);
            const GameFiles filesBefore = GameFiles::read(dir.path());

            BbsNodes bbs(dir.path());
            for (int i = 1; i <= nodes; ++i) bbs.call("Cap", std::to_string(i));
            const auto codes = bbs.play(scripts, random, 1 + round % 3);
            for (int i = 0; i < nodes; ++i) {
                EXPECT_EQ(codes[i], 0) << "node " << i + 1 << ":\n"
                                       << visible(bbs.node(i).output());
            }
            if (today() != day) continue;  // midnight passed: the day's maintenance ran
            EXPECT_EQ(describeBreaches(invariantBreaches(filesBefore, GameFiles::read(dir.path()))),
                      "");
            scenario.check(before, load(dir), dir.read(kLogFile));
        }
    }
}

// Ships 7 up, "Ace 1" (Cap 1) and on, all in the sector, played today already.
void addCallers(Universe& u, int nodes, uint16_t sector,
                const std::function<void(PlayerRecord&)>& fit) {
    for (int i = 1; i <= nodes; ++i) {
        PlayerRecord p = makePlayer("Cap " + std::to_string(i), "Ace " + std::to_string(i), sector);
        p.lastPlayed = u.players[1].lastPlayed;
        fit(p);
        u.players.push_back(p);
    }
}

// Node 1 owns port 2 and collects its credits over and over; the others buy its ore at once,
// more than it has.
TEST(SharedPlay, ShipsBuyingAPortEmptyAndItsOwnerCollectingAccountForEveryUnitAndCredit) {
    constexpr uint16_t kPort = 2;
    const Scenario scenario{
        [](Universe& u, int nodes) {
            const uint16_t at = u.ports[kPort].sector;
            addCallers(u, nodes, at, [](PlayerRecord& p) {
                p.holds = 20;
                p.credits = 5000;
            });
            u.players[kFirstCaller].sector = 30;
            u.players[kFirstCaller].credits = 0;
            PortRecord& port = u.ports[kPort];
            port.owner = kFirstCaller;
            port.credits = 100;
            port.product(Product::Ore).qty = static_cast<uint16_t>(10 * (nodes - 1) + 5);
            port.product(Product::Organics).mode = 'B';
            port.product(Product::Equipment).mode = 'B';
            std::vector<Script> scripts{keyByKey(kLogin) + repeated({"!"}, 6) + Script{"Q", "Y"}};
            // An offer that another node's purchase changed is made again: the Enters decline
            // one still open at the end (or are Enters at the prompt).
            for (int i = 1; i < nodes; ++i)
                scripts.push_back(keyByKey(kLogin) + repeated({"P", "Y"}, 3) +
                                  Script{"\r", "\r", "Q", "Y"});
            return scripts;
        },
        [](const Universe& before, const Universe& after, const std::string&) {
            const PortRecord& was = before.ports[kPort];
            const PortRecord& is = after.ports[kPort];
            const int bought = sumOverCallers(after, [](const PlayerRecord& p) { return p.ore; }) -
                               sumOverCallers(before, [](const PlayerRecord& p) { return p.ore; });
            EXPECT_EQ(is.product(Product::Ore).qty, 0);
            EXPECT_EQ(bought, was.product(Product::Ore).qty);
            auto credits = [](const Universe& u) {
                return sumOverCallers(u, [](const PlayerRecord& p) { return p.credits; }) +
                       u.ports[kPort].credits;
            };
            EXPECT_EQ(credits(after), credits(before));
            EXPECT_GT(after.players[kFirstCaller].credits, 0);
        }};
    playOften(scenario, 1);
}

// Every node leaves fighters and mines in one sector and takes them back, again and again;
// while one node's are there, the others' are refused.
TEST(SharedPlay, ForcesStationedAndTakenInOneSectorAddUp) {
    constexpr uint16_t kSector = 90;
    const Scenario scenario{
        [](Universe& u, int nodes) {
            addCallers(u, nodes, kSector, [](PlayerRecord& p) {
                p.fighters = 30;
                p.mines = 3;
            });
            return std::vector<Script>(
                nodes,
                keyByKey(kLogin) + repeated(keyByKey("F7\rF0\rD1\rD0\r"), 3) + Script{"Q", "Y"});
        },
        [](const Universe& before, const Universe& after, const std::string&) {
            for (auto [count, owner, aboard] :
                 {std::tuple{&SectorRecord::fighters, &SectorRecord::fightersOwner,
                             &PlayerRecord::fighters},
                  std::tuple{&SectorRecord::mines, &SectorRecord::minesOwner,
                             &PlayerRecord::mines}}) {
                auto total = [&](const Universe& u) {
                    return sumOverCallers(u, [&](const PlayerRecord& p) { return p.*aboard; }) +
                           u.sectors[kSector].*count;
                };
                EXPECT_EQ(total(after), total(before));
                const SectorRecord& s = after.sectors[kSector];
                EXPECT_TRUE(s.*count == 0 || s.*owner >= kFirstCaller);
            }
        }};
    playOften(scenario, 2);
}

// Every node tries to buy the sector at once, then attacks the first other ship there three
// times; no ship is strong enough to be destroyed.
TEST(SharedPlay, ASectorBoughtByManyAndAttacksAmongThemAddUp) {
    const uint16_t sector = calmSector();
    const Scenario scenario{
        [sector](Universe& u, int nodes) {
            addCallers(u, nodes, sector, [](PlayerRecord& p) {
                p.fighters = 40;
                p.holds = 240;  // a fighter that meets no fighter takes three holds
                p.mines = 0;
                p.credits = 15000;
            });
            return std::vector<Script>(
                nodes,
                keyByKey(kLogin + "$Y") + repeated(Script{"A", "Y", "5\r"}, 3) + Script{"Q", "Y"});
        },
        [sector](const Universe& before, const Universe& after, const std::string& log) {
            EXPECT_EQ(occurrences(log, "Purchased sector " + std::to_string(sector)), 1u);
            const uint16_t owner = after.sectors[sector].owner;
            ASSERT_GE(owner, kFirstCaller);
            for (std::size_t n = kFirstCaller; n < after.players.size(); ++n) {
                EXPECT_EQ(int{after.players[n].credits},
                          before.players[n].credits - (n == owner ? 10000 : 0));
                EXPECT_EQ(after.players[n].sector, sector);
            }
            // Each attack costs the attacker its five fighters and the victim five of its own
            // or three holds for each one it lacks.
            auto strength = [](const Universe& u) {
                return sumOverCallers(
                    u, [](const PlayerRecord& p) { return p.fighters + p.holds / 3; });
            };
            EXPECT_EQ(strength(before) - strength(after),
                      10 * static_cast<int>(occurrences(log, " was attacked!")));
        }};
    playOften(scenario, 3);
}

}  // namespace
}  // namespace vex::test
