// What the map shows of each sector, gathered from the records, and how it tells of records the
// files lack.
#include "check/map_model.h"

#include <gtest/gtest.h>

#include "tests/support/door_fixture.h"

namespace vex {
namespace {

// Hand-made universes are turned into the record set that universeMap() reads, and the map it
// returns is checked sector by sector, together with its owners and warnings. settled() builds the
// universe both map tests share, recordsOf() copies it into a GameRecords, and sector() picks one
// sector out of the result. The second map test first points some sectors at records that do not
// exist, so a change to settled() can shift what either test expects. The trade wording is checked
// apart, from bare codes.
GameRecords recordsOf(const test::Universe& u) {
    GameRecords r;
    r.players = u.players;
    for (uint16_t s = 1; s <= kSectorCount; ++s) r.sectors.sectors[s] = u.sectors[s];
    r.planets = u.planets;
    r.ports = u.ports;
    return r;
}

// The basic universe (Earth and port 1 in sector 1, every port selling all three goods) with two
// players, an asteroid, forces, and sectors 100 to 102 cut off: no warp leads into them.
test::Universe settled() {
    test::Universe u = test::Universe::basic();
    // The two players pushed here come out as numbers 4 and 5, which the owner fields below rely
    // on.
    u.players.push_back(test::makePlayer("Ann Smith", "Ann", 40));
    u.players.push_back(test::makePlayer("Bo Lee", "A&B", 41));
    u.sectors[40].owner = 4;
    u.sectors[40].fighters = 150;
    u.sectors[40].fightersOwner = 4;
    PlanetRecord rock;
    rock.name = TextField::padded("Rock");
    rock.owner = 5;
    rock.sector = 41;
    u.planets.push_back(rock);
    // 14 has to be the number that the record just pushed gets; with another count of planets in
    // basic(), sector 41 would no longer lead to Rock.
    u.sectors[41].planet = 14;
    u.sectors[41].mines = 12;
    u.sectors[41].minesOwner = 5;
    // Only warps from outside the three sectors are cleared. Their own warps stay, so they may
    // lead out and still count as unreached.
    for (uint16_t s = 1; s <= kSectorCount; ++s)
        if (s < 100 || s > 102)
            for (uint16_t& to : u.sectors[s].warps)
                if (to >= 100 && to <= 102) to = 0;
    return u;
}

const MapSector& sector(const UniverseMap& map, uint16_t s) {
    // The list starts with sector 1, so sector 40 is at index 39; at() throws for sector 0 or one
    // past the end.
    return map.sectors.at(s - 1);
}

TEST(UniverseMap, EverySectorIsDescribedFromItsRecords) {
    const UniverseMap map = universeMap(recordsOf(settled()));
    ASSERT_EQ(map.sectors.size(), 200u);
    for (uint16_t s = 1; s <= kSectorCount; ++s) {
        EXPECT_EQ(sector(map, s).number, s);
        EXPECT_EQ(sector(map, s).reached, s < 100 || s > 102) << s;
        EXPECT_EQ(sector(map, s).earth, s == 1) << s;
    }
    // 200 sectors less the three cut off.
    EXPECT_EQ(map.reach.count, 197u);

    const MapSector& earth = sector(map, 1);
    EXPECT_EQ(earth.trade, "SSS");
    ASSERT_TRUE(earth.planet);
    EXPECT_EQ(earth.planet->name, "Earth");
    EXPECT_EQ(earth.planet->owner, kFederation);
    EXPECT_FALSE(earth.planet->asteroid);
    EXPECT_EQ(earth.details,
              "Sector 1 (Earth's): port Federation HQ, sells ore, organics and equipment (SSS); "
              "planet Earth of The Federation");

    const MapSector& ann = sector(map, 40);
    EXPECT_EQ(ann.owner, 4);
    EXPECT_EQ(ann.fighters.count, 150);
    EXPECT_EQ(ann.fighters.owner, 4);
    EXPECT_EQ(ann.mines.count, 0);
    EXPECT_EQ(ann.details, "Sector 40, owned by Ann: 150 fighters of Ann");

    const MapSector& rock = sector(map, 41);
    ASSERT_TRUE(rock.planet);
    EXPECT_TRUE(rock.planet->asteroid);
    EXPECT_EQ(rock.planet->owner, 5);
    EXPECT_EQ(rock.mines.count, 12);
    // The asteroid and the mines belong to player 5, but the sector's own owner was not set, so
    // the text has no "owned by". The & stays as it is in the details.
    EXPECT_EQ(rock.details, "Sector 41: asteroid Rock of A&B; 12 mines of A&B");
    EXPECT_EQ(sector(map, 100).details, "Sector 100: not reached from Earth");

    std::vector<std::pair<uint16_t, std::string>> owners;
    for (const MapOwner& o : map.owners) owners.emplace_back(o.player, o.alias);
    EXPECT_EQ(owners,
              (std::vector<std::pair<uint16_t, std::string>>{{1, "The Federation"},
                                                             {2, "The Venusian Star Kingdom"},
                                                             {3, "The Imperial Martian Space Navy"},
                                                             {4, "Ann"},
                                                             {5, "A&B"}}));
    EXPECT_TRUE(map.warnings.empty());
}

TEST(UniverseMap, RecordsTheFilesLackAreDrawnWithoutThemAndWarnedOf) {
    test::Universe u = settled();
    // The planet number is beyond the 14 there are. Two ports are missing but one planet and one
    // player, so the warnings show both the plural, with "..." after the first port, and the
    // singular.
    u.sectors[43].planet = 40;
    u.sectors[44].port = 60;
    u.sectors[45].port = 61;
    u.sectors[46].owner = 250;
    const UniverseMap map = universeMap(recordsOf(u));
    ASSERT_TRUE(sector(map, 43).planet);
    EXPECT_EQ(sector(map, 43).planet->name, "asteroid 40");
    EXPECT_EQ(sector(map, 43).planet->owner, kNobody);
    EXPECT_EQ(sector(map, 44).trade, "???");
    EXPECT_EQ(sector(map, 44).details, "Sector 44: port, trade unknown (\?\?\?)");
    EXPECT_EQ(map.owners.back().player, 250);
    EXPECT_EQ(map.owners.back().alias, "player 250");
    EXPECT_EQ(map.warnings,
              (std::vector<std::string>{
                  "warning: PLANETS.DAT lacks 1 planet that sectors name (planet 40 in sector "
                  "43); drawn without name or owner",
                  "warning: PORTS.DAT lacks 2 ports that sectors name (port 60 in sector 44, "
                  "...); drawn without its trade",
                  "warning: ZARN.DAT lacks 1 player that sectors name (player 250 in sector 46); "
                  "drawn by number"}));
}

TEST(UniverseMap, TradeInWords) {
    struct Case {
        const char* code;
        const char* words;
    };
    // The letters stand for ore, organics and equipment in that order; buying is told before
    // selling, and a ? is left out unless nothing else is known. The first element must name Case,
    // as the list's type is deduced from it.
    for (Case c : {Case{"BBS", "buys ore and organics, sells equipment"},
                   {"SSS", "sells ore, organics and equipment"},
                   {"SBB", "buys organics and equipment, sells ore"},
                   {"B??", "buys ore"},
                   {"???", "trade unknown"}})
        EXPECT_EQ(tradeWords(c.code), c.words);
}

}  // namespace
}  // namespace vex
