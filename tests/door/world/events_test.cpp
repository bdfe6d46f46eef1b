// The calendar and chance: the storm notice, the aliens' deployment and withdrawal, and the
// Federation's expansion.
#include "door/world/events.h"

#include <gtest/gtest.h>

#include <set>

#include "door/session/terminal.h"
#include "tests/support/door_fixture.h"

namespace vex {
namespace {

using test::DoorFixture;
using test::Universe;

// Checks the storm check, the alien calendar and walk, and the Federation's expansion, first as
// plain functions fed fixed values and then as whole steps run on a saved universe. The whole-step
// tests share one path: edit a basic universe, save it to the fixture's directory, fix the clock
// where chance matters, open the door, run the step, then load the records back from disk. The
// in-memory universe stays as the "before" picture, so expected records are built from it and
// fields that the step must leave alone are compared too.
TEST(IonStorm, OnlyStormSectorsPrintTheNotice) {
    DoorFixture f;
    Universe::basic().save(f.dir);
    f.open();
    f.platform.line.hangUpWhenDrained = false;
    // The numbers are deliberately out of order, with 188 near the end, so a lookup that relied on
    // a sorted list could miss it.
    f.door->world.stormSectors = {17, 4, 120, 33, 9, 188, 61, 2};
    EXPECT_FALSE(inIonStorm(*f.door, 18));
    EXPECT_FALSE(inIonStorm(*f.door, 0));
    // One read covers both misses: the check prints as well as answers, and a sector outside the
    // list must stay silent.
    EXPECT_EQ(f.takeOutput(), "");
    EXPECT_TRUE(inIonStorm(*f.door, 188));
    EXPECT_EQ(f.takeOutput(), colourSequence(20) + "*** ION STORM ***\r\n");
}

TEST(AlienDay, TheThirdOfEveryFourDays) {
    // Dates are packed with the month in the high byte and the day in the low byte, so 0x0503 is 3
    // May. Days 3, 7, 11 and so on up to 31 must answer true, whatever the month byte holds.
    for (unsigned day = 1; day <= 31; ++day)
        EXPECT_EQ(isAlienDay(static_cast<uint16_t>(0x0500 | day)), day % 4 == 3) << day;
}

TEST(AlienDeployment, FactionFollowsTheWeekday) {
    // Even weekdays give faction 2 and odd ones faction 3, so Saturday (6) and the Sunday after it
    // (0) both belong to faction 2.
    const uint16_t factions[] = {2, 3, 2, 3, 2, 3, 2};  // Sunday to Saturday
    // The weekday is widened to int for the failure message, because a uint8_t would be streamed
    // as a character.
    for (uint8_t w = 0; w < 7; ++w) EXPECT_EQ(alienFaction(w), factions[w]) << int{w};
}

TEST(AlienDeployment, VisitsEvenSectorsInStepsOfTwoToEight) {
    std::set<uint8_t> drawn;
    // The seeds include all bits clear and all bits set, so the walk must advance and end even
    // from the extreme states.
    for (uint32_t seed : {0u, 1u, 0x09070000u, 0x173B3B63u, 0xFFFFFFFFu}) {
        TwoBitSource source(seed);
        std::vector<uint16_t> visits = alienVisits(source);
        ASSERT_FALSE(visits.empty());
        // Starting from 0 makes the first visit count as a step as well: it must be sector 2, 4, 6
        // or 8.
        uint16_t before = 0;
        for (uint16_t n : visits) {
            // The subtraction is done in int, so a walk that went backwards would give a negative
            // step and fail instead of wrapping to a large number.
            EXPECT_TRUE(n - before == 2 || n - before == 4 || n - before == 6 || n - before == 8);
            EXPECT_LE(n, 200);
            before = n;
        }
        // From 192 even the longest step, 8, still lands on 200, so the earliest sector where a
        // walk can end is 194.
        EXPECT_GT(before, 192);  // the walk ends only when the next step would pass 200
        for (int i = 0; i < 64; ++i) drawn.insert(source.next());
    }
    // The draws of the five seeds are pooled, 320 in all. Each two-bit value must turn up and
    // nothing above 3 may.
    EXPECT_EQ(drawn, (std::set<uint8_t>{0, 1, 2, 3}));
}

struct DeploymentCase {
    uint8_t weekday;
    uint16_t faction;
};

TEST(AlienDeployment, FillsOnlyEmptyEvenSectorsWithTheDaysFaction) {
    for (DeploymentCase c : {DeploymentCase{2, 2}, DeploymentCase{3, 3}}) {  // Tuesday, Wednesday
        DoorFixture f;
        Universe u = Universe::basic();
        // Sectors 2, 8, 14 up to 200 are owned and 4, 10, 16 up to 196 are mined, so of the even
        // sectors only the multiples of 6 can still be filled.
        for (int s = 2; s <= 200; s += 6) u.sectors[s].owner = 9;
        for (int s = 4; s <= 200; s += 6) {
            u.sectors[s].mines = 1;
            u.sectors[s].minesOwner = 9;
        }
        u.sectors[10].fighters = 1000;  // the Federation's
        u.sectors[10].fightersOwner = 1;
        u.save(f.dir);
        // The weekday is set apart from the date, which stays 7 July in both cases, so the
        // expected faction can only come from the weekday.
        f.platform.clockStub.reading = ClockReading{2026, 7, 7, c.weekday, 10, 11, 12, 13};
        f.open(false, false, 0x0707);
        f.platform.line.hangUpWhenDrained = false;
        alienDeployment(*f.door);

        std::vector<SectorRecord> after = test::loadSectors(f.dir);
        int changed = 0;
        for (int s = 1; s <= 200; ++s) {
            // A sector the walk stepped over and one it visited but found occupied look alike
            // here; both must equal their old record.
            if (after[s] == u.sectors[s]) continue;
            ++changed;
            EXPECT_EQ(s % 2, 0) << s;
            // Emptiness is judged on the record from before the run, since the one on disk already
            // holds the new forces.
            EXPECT_TRUE(u.sectors[s].owner == 0 && u.sectors[s].fighters == 0 &&
                        u.sectors[s].mines == 0)
                << s;
            // Starting from the old record means that the sector's other fields must survive the
            // deployment.
            SectorRecord expected = u.sectors[s];
            expected.fighters = 500;
            expected.mines = 10;
            expected.fightersOwner = c.faction;
            expected.minesOwner = c.faction;
            EXPECT_EQ(after[s], expected) << s;
        }
        // Without this the loop could pass with no sector filled at all.
        EXPECT_GT(changed, 0);
        // One star is printed for each sector filled, none for a visit that found the sector
        // occupied.
        EXPECT_EQ(f.takeOutput(), std::string(changed, '*'));
    }
}

TEST(AlienWithdrawal, RemovesAlienForcesFromUnownedSectorsOnly) {
    struct Case {
        SectorRecord before;
        SectorRecord after;
        bool changed;
    };
    auto sector = [](uint16_t fighters, uint16_t fOwner, uint16_t mines, uint16_t mOwner,
                     uint16_t owner) {
        SectorRecord s;
        s.fighters = fighters;
        s.fightersOwner = fOwner;
        s.mines = mines;
        s.minesOwner = mOwner;
        s.owner = owner;
        return s;
    };
    // Fighters and mines are judged separately, each by its own owner field, and only factions 2
    // and 3 are removed. The counts drop to 0 while the owner numbers stay, and a record with
    // nothing to remove reports no change even if its owner fields name a faction.
    const Case cases[] = {
        {sector(500, 3, 20, 9, 0), sector(0, 3, 20, 9, 0), true},  // a player's mines stay
        {sector(500, 2, 10, 2, 0), sector(0, 2, 0, 2, 0), true},
        {sector(40, 9, 10, 3, 0), sector(40, 9, 0, 3, 0), true},
        {sector(500, 2, 10, 2, 9), sector(500, 2, 10, 2, 9), false},  // owned: they stay
        {sector(1000, 1, 30, 1, 0), sector(1000, 1, 30, 1, 0), false},
        {sector(0, 3, 0, 2, 0), sector(0, 3, 0, 2, 0), false},
    };
    for (const Case& c : cases) {
        // withdrawAliens edits the record in place and returns whether it changed, so it works on
        // a copy.
        SectorRecord s = c.before;
        EXPECT_EQ(withdrawAliens(s), c.changed);
        EXPECT_EQ(s, c.after);
    }
}

TEST(AlienWithdrawal, WritesAndMarksEachChangedSector) {
    DoorFixture f;
    Universe u = Universe::basic();
    // Sector 7 mixes alien fighters with a player's mines, sector 8 is owned and must keep its
    // aliens, and sector 200 checks that the sweep reaches the last sector.
    u.sectors[7].fighters = 500;
    u.sectors[7].fightersOwner = 3;
    u.sectors[7].mines = 20;
    u.sectors[7].minesOwner = 9;
    u.sectors[8].fighters = 500;
    u.sectors[8].fightersOwner = 2;
    u.sectors[8].owner = 9;
    u.sectors[200].mines = 10;
    u.sectors[200].minesOwner = 2;
    u.save(f.dir);
    f.open();
    f.platform.line.hangUpWhenDrained = false;
    alienWithdrawal(*f.door);
    EXPECT_EQ(f.takeOutput(), "**");
    std::vector<SectorRecord> after = test::loadSectors(f.dir);
    u.sectors[7].fighters = 0;
    u.sectors[200].mines = 0;
    // Comparing the whole list also shows that the owner fields of the cleared forces, and sector
    // 8, are as they were.
    EXPECT_EQ(after, u.sectors);
}

TEST(FederationExpansion, DrawsFromTheClock) {
    // The draw is (v OR minute) + hundredths, kept to 8 bits. For 250, 7 and 3 that is 255 + 3 =
    // 258, which wraps to 2; for 200, 0 and 56 it is 256, which wraps to 0.
    const struct {
        uint8_t v, minute, hundredths, drawn;
    } cases[] = {
        {0, 7, 3, 10}, {0, 59, 99, 158}, {8, 7, 0, 15}, {250, 7, 3, 2}, {200, 0, 56, 0},
    };
    for (auto c : cases) EXPECT_EQ(expansionDraw(c.v, c.minute, c.hundredths), c.drawn);
    // The start is second * 100 + hundredths, also kept to 8 bits: 2.56 s gives 256, which wraps
    // to 0, and 59.99 s gives 5999, which leaves 111.
    const struct {
        uint8_t second, hundredths, start;
    } starts[] = {{0, 0, 0}, {0, 42, 42}, {1, 85, 185}, {2, 0, 200}, {2, 56, 0}, {59, 99, 111}};
    for (auto c : starts) EXPECT_EQ(expansionStart(c.second, c.hundredths), c.start);
}

TEST(FederationExpansion, EverySectorCanBeDrawn) {
    // The start and the first draw from one and the same reading, as a quick maintenance has
    // them: even then every sector 1-200 comes up for some time of day.
    std::set<unsigned> drawn;
    for (uint8_t second = 0; second < 60; ++second)
        for (uint8_t minute = 0; minute < 60; ++minute)
            for (uint8_t hundredths = 0; hundredths < 100; ++hundredths) {
                const uint8_t v =
                    expansionDraw(expansionStart(second, hundredths), minute, hundredths);
                // An 8-bit draw can also be 0 or 201 to 255, which are not sector numbers, so
                // those are left out of the count.
                if (v >= 1 && v <= 200) drawn.insert(v);
            }
    EXPECT_EQ(drawn.size(), 200u);
    EXPECT_EQ(*drawn.begin(), 1u);
    EXPECT_EQ(*drawn.rbegin(), 200u);
}

TEST(FederationExpansion, TakesTheDrawnEmptySectorWithItsUnownedPlanetAndPort) {
    DoorFixture f;
    Universe u = Universe::basic();
    // Sector 65 holds planet 6 and port 5; the port belongs to a player.
    u.ports[5].owner = 9;
    u.save(f.dir);
    // The start is 0 and the first draw too, so the clock is read again: (0 OR 60) + 5 = 65.
    f.platform.clockStub.upcoming = {ClockReading{2026, 3, 5, 4, 9, 0, 0, 0},
                                     ClockReading{2026, 3, 5, 4, 9, 0, 0, 0},
                                     ClockReading{2026, 3, 5, 4, 9, 60, 0, 5}};
    f.open();
    f.platform.line.hangUpWhenDrained = false;
    // The planet and port checks below rest on these links, so the test stops here if the basic
    // universe is laid out differently.
    ASSERT_EQ(u.sectors[65].planet, 6);
    ASSERT_EQ(u.sectors[65].port, 5);
    federationExpansion(*f.door);
    SectorRecord taken = u.sectors[65];
    taken.fighters = 1000;
    taken.mines = 30;
    taken.fightersOwner = taken.minesOwner = taken.owner = 1;
    EXPECT_EQ(test::loadSectors(f.dir)[65], taken);
    EXPECT_EQ(test::loadPlanets(f.dir)[6].owner, 1);
    EXPECT_EQ(test::loadPorts(f.dir)[5].owner, 9);
    // Unlike the alien steps, the expansion prints no star.
    EXPECT_EQ(f.takeOutput(), "");
}

TEST(FederationExpansion, ReachesTheHighSectors) {
    DoorFixture f;
    Universe u = Universe::basic();
    ASSERT_EQ(u.sectors[185].port, 45);
    u.save(f.dir);
    // Started at 1.85 s into the minute, the draw keeps 185 (185 OR 9 is 185): a sector that no
    // start at 0 reaches.
    f.platform.clockStub.upcoming = {ClockReading{2026, 3, 5, 4, 9, 7, 1, 85},
                                     ClockReading{2026, 3, 5, 4, 9, 9, 1, 0}};
    f.open();
    f.platform.line.hangUpWhenDrained = false;
    federationExpansion(*f.door);
    SectorRecord taken = u.sectors[185];
    taken.fighters = 1000;
    taken.mines = 30;
    taken.fightersOwner = taken.minesOwner = taken.owner = 1;
    EXPECT_EQ(test::loadSectors(f.dir)[185], taken);
    // This port had no owner, so it passes to the Federation along with its sector.
    EXPECT_EQ(test::loadPorts(f.dir)[45].owner, 1);
}

TEST(FederationExpansion, LeavesASectorWithAnyForcesAlone) {
    DoorFixture f;
    Universe u = Universe::basic();
    u.sectors[10].mines = 3;
    u.sectors[10].minesOwner = 9;
    u.save(f.dir);
    // The clock stands still at 9:07:00.03: the start is 3 and the draw is (3 OR 7) + 3 = 10, the
    // mined sector.
    f.platform.clockStub.reading = ClockReading{2026, 3, 5, 4, 9, 7, 0, 3};
    f.open();
    f.platform.line.hangUpWhenDrained = false;
    federationExpansion(*f.door);
    // All sectors are compared, so taking some other sector in place of the occupied one would
    // fail as well.
    EXPECT_EQ(test::loadSectors(f.dir), u.sectors);
}

}  // namespace
}  // namespace vex
