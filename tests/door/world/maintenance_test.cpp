// The daily maintenance: a day's production, the date in the Federation's record, link repair.
#include "door/world/maintenance.h"

#include <gtest/gtest.h>

#include "common/file_names.h"
#include "door/data/daily_flags.h"
#include "tests/support/ansi_literals.h"
#include "tests/support/door_fixture.h"

namespace vex {
namespace {

using test::DoorFixture;
using test::Universe;

// ---- production rules ----

TEST(Production, StockGrowsByItsDailyFigureUntilATenthOfItTakesOver) {
    PlanetRecord p;
    p.oreDaily = 10;
    struct Day {
        int day;
        uint16_t ore, oreDaily;
    };
    // Each day the stock grows by the daily figure, which then rises to a tenth of the new stock
    // if that is more. On day 11 the stock goes from 100 to 110 and the figure becomes 11, so day
    // 12 gives 121. Growth ends at 5000 with a figure of 500.
    const Day checkpoints[] = {{1, 10, 10},   {10, 100, 10},   {11, 110, 11},  {12, 121, 12},
                               {13, 133, 13}, {60, 5000, 500}, {61, 5000, 500}};
    int day = 0;
    for (const Day& c : checkpoints) {
        // The same planet runs on from one checkpoint to the next, so an early error carries into
        // the later rows.
        while (day < c.day) {
            producePlanet(p);
            ++day;
        }
        EXPECT_EQ(p.ore, c.ore) << "day " << c.day;
        EXPECT_EQ(p.oreDaily, c.oreDaily) << "day " << c.day;
    }
}

TEST(Production, DailyFiguresFightersMinesAndCaps) {
    struct Case {
        const char* name;
        std::array<uint16_t, 3> stock, daily;
        uint16_t fighters, fightersDaily, mines, minesDaily;
        // expected
        std::array<uint16_t, 3> stockAfter, dailyAfter;
        uint16_t fightersAfter, fightersDailyAfter, minesAfter, minesDailyAfter;
    };
    // The fighters' daily figure is a third of the three products' new daily figures, and the
    // mines' is a fifth of that; a result of 0 keeps the old figure. With 50 the fighters get 16
    // and the mines 3. Only the products' figures never fall: in the third case the fighters'
    // figure drops from 9 to 3. New figures count on the same day, so in the last case 24995 + 333
    // is cut to 25000.
    const Case cases[] = {
        {"sum 30 gives 10 fighters and 2 mines a day",
         {0, 0, 0},
         {10, 10, 10},
         0,
         0,
         0,
         0,
         {10, 10, 10},
         {10, 10, 10},
         10,
         10,
         2,
         2},
        {"sum below 3 keeps both figures",
         {0, 0, 0},
         {1, 1, 0},
         5,
         7,
         5,
         3,
         {1, 1, 0},
         {1, 1, 0},
         12,
         7,
         8,
         3},
        {"fewer than 5 fighters a day keep the mines figure",
         {0, 0, 0},
         {3, 3, 3},
         0,
         9,
         0,
         4,
         {3, 3, 3},
         {3, 3, 3},
         3,
         3,
         4,
         4},
        {"a daily figure never falls",
         {100, 0, 0},
         {50, 0, 0},
         0,
         0,
         0,
         0,
         {150, 0, 0},
         {50, 0, 0},
         16,
         16,
         3,
         3},
        {"stock, fighters and mines stop at their caps",
         {4995, 60000, 0},
         {10, 0, 0},
         24995,
         0,
         499,
         0,
         {5000, 5000, 0},
         {500, 500, 0},
         25000,
         333,
         500,
         66},
    };
    for (const Case& c : cases) {
        PlanetRecord p;
        // The product's value serves as the index, so the arrays in the table list the figures in
        // that order.
        for (Product g : kProducts) {
            p.stock(g) = c.stock[static_cast<int>(g)];
            p.daily(g) = c.daily[static_cast<int>(g)];
        }
        p.fighters = c.fighters;
        p.fightersDaily = c.fightersDaily;
        p.mines = c.mines;
        p.minesDaily = c.minesDaily;
        producePlanet(p);
        for (Product g : kProducts) {
            EXPECT_EQ(p.stock(g), c.stockAfter[static_cast<int>(g)]) << c.name;
            EXPECT_EQ(p.daily(g), c.dailyAfter[static_cast<int>(g)]) << c.name;
        }
        EXPECT_EQ(p.fighters, c.fightersAfter) << c.name;
        EXPECT_EQ(p.fightersDaily, c.fightersDailyAfter) << c.name;
        EXPECT_EQ(p.mines, c.minesAfter) << c.name;
        EXPECT_EQ(p.minesDaily, c.minesDailyAfter) << c.name;
    }
}

TEST(Production, InterestOfPlanetsAndPorts) {
    // Interest is a twentieth, rounded down, so 19 credits earn nothing and 20 earn 1. The sum
    // stops at 65535 instead of wrapping: 62414 + 3120 = 65534 still fits, but 62420 + 3121 does
    // not.
    const std::pair<uint16_t, uint16_t> cases[] = {{0, 0},         {19, 19},      {20, 21},
                                                   {39, 40},       {1000, 1050},  {62414, 65534},
                                                   {62420, 65535}, {65535, 65535}};
    // Planets and ports must earn by the same rule as the bare function, so each row is put
    // through all three.
    for (auto [before, after] : cases) {
        EXPECT_EQ(withInterest(before), after) << before;
        PlanetRecord planet;
        planet.credits = before;
        producePlanet(planet);
        EXPECT_EQ(planet.credits, after) << before;
        PortRecord port;
        port.credits = before;
        restockPort(port);
        EXPECT_EQ(port.credits, after) << before;
    }
}

TEST(Production, PortRestocksToTenDaysOfItsDailyFigure) {
    struct Case {
        uint16_t qty, daily, after;
    };
    // One day's figure is added and the result cut to ten times that figure, so a stock already
    // above the limit falls: 700 becomes 500, and 3 with a daily figure of 0 becomes 0. For 64000
    // and 7000 both the sum and the limit pass 16 bits, and the stock stops at 65535.
    const Case cases[] = {{480, 50, 500}, {500, 50, 500}, {0, 50, 50},
                          {700, 50, 500}, {3, 0, 0},      {64000, 7000, 65535}};
    for (const Case& c : cases) {
        PortRecord port;
        // Every product alike, whether the port buys or sells it.
        port.ore = {c.qty, 12, c.daily, 'B'};
        port.organics = {c.qty, 13, c.daily, 'S'};
        port.equipment = {c.qty, 14, c.daily, 'S'};
        restockPort(port);
        for (Product g : kProducts) {
            EXPECT_EQ(port.product(g).qty, c.after) << c.qty << "/" << c.daily;
            EXPECT_EQ(port.product(g).daily, c.daily);
        }
        // Restocking changes the quantity only; price and trading mode stay.
        EXPECT_EQ(port.ore.price, 12);
        EXPECT_EQ(port.ore.mode, 'B');
    }
}

// ---- the maintenance run ----

class Maintenance : public ::testing::Test {
  protected:
    void SetUp() override {
        // Known figures that show how often production ran: one run takes these credits from 100
        // to 105 and the port's from 40 to 42.
        u.planets[1].oreDaily = 10;
        u.planets[1].credits = 100;
        u.ports[2].ore.qty = 4800;
        u.ports[2].credits = 40;
        fx.platform.line.hangUpWhenDrained = false;
    }

    // Each call is a separate start-up on the same directory, so a second call sees what the first
    // one wrote. The date has the month in the high byte: 0x0305 is 5 March.
    void start(uint16_t today = 0x0305) {
        fx.open(true, false, today);
        dailyMaintenance(*fx.door);
    }

    // Every data file and the flag files, as they lie in the directory.
    std::string files() const {
        // Everything goes into one string, so a single comparison shows whether a run wrote to any
        // of these files.
        std::string all;
        for (const char* f : {kPlayerFile, kSectorFile, kPlanetFile, kPortFile, kLogFile})
            all += std::string(f) + ":" + fx.dir.read(f) + "\n";
        // For the flag files only their presence matters, not their contents.
        for (const char* f : {"PLYR007.P", "PLYR012.B"})
            all += std::string(f) + (fx.dir.exists(f) ? " there\n" : " gone\n");
        return all;
    }

    Universe u = Universe::basic();
    DoorFixture fx;
};

// The stamp starts with the line break, so an entry ends without one unless its own text adds it.
const std::string kLogStamp = "\r\n03-05 09:07 ";

TEST_F(Maintenance, FirstStartUpOfTheDayRunsEverythingAndRecordsTheDate) {
    u.save(fx.dir);
    fx.dir.write("PLYR007.P", "");
    fx.dir.write("PLYR012.B", "");
    start();

    // The last 50 stars stand for the ports, one each. The 5th is not an alien day and there are
    // no aliens to withdraw, so no further stars follow.
    const std::string expected = test::esc(12) +
                                 "Maintenance has not run today. Hang on while it runs now...\r\n" +
                                 test::esc(14) + std::string(13 + 50, '*') + "\r\n";
    EXPECT_EQ(fx.takeOutput(), expected);
    EXPECT_EQ(fx.dir.read(kLogFile), kLogStamp + "Maintenance ran for the day\r\n");
    EXPECT_FALSE(fx.dir.exists("PLYR007.P"));
    EXPECT_FALSE(fx.dir.exists("PLYR012.B"));

    std::vector<PlayerRecord> players = test::loadPlayers(fx.dir);
    // Only the maintenance is called here, not the muster, so no patrols have been added to the
    // four records.
    ASSERT_EQ(players.size(), 4u);
    // The date in record 1 is what marks the day as done.
    EXPECT_EQ(players[1].lastPlayed, 0x0305);
    PlanetRecord mercury = test::loadPlanets(fx.dir)[1];
    EXPECT_EQ(mercury.ore, 10);
    EXPECT_EQ(mercury.credits, 105);
    PortRecord port2 = test::loadPorts(fx.dir)[2];
    EXPECT_EQ(port2.ore.qty, 5000);
    EXPECT_EQ(port2.credits, 42);
}

TEST_F(Maintenance, SecondStartUpOnTheSameDayChangesNothing) {
    u.save(fx.dir);
    start();
    fx.takeOutput();
    // The flag file is put back after the first run, so its survival shows that the second
    // start-up skips the clearing of flags too.
    fx.dir.write("PLYR007.P", "");
    const std::string before = files();

    start();
    EXPECT_EQ(fx.takeOutput(), "");
    EXPECT_EQ(files(), before);

    // The next day it all runs again.
    start(0x0306);
    EXPECT_FALSE(fx.dir.exists("PLYR007.P"));
    // The second day's production adds another 10 ore to the first day's.
    EXPECT_EQ(test::loadPlanets(fx.dir)[1].ore, 20);
    EXPECT_EQ(test::loadPlayers(fx.dir)[1].lastPlayed, 0x0306);
}

TEST_F(Maintenance, MissingPortStopsItAndTheNextStartUpRunsItAgain) {
    const std::vector<PortRecord> allPorts = u.ports;
    // Keeps entries 0 to 30, so the run gets through 30 ports and stops at the 31st.
    u.ports.resize(31);  // ports 31 to 50 missing
    u.save(fx.dir);
    start();

    // Thirty stars for the ports and no line break after them, because the run stops before its
    // end.
    EXPECT_EQ(fx.takeOutput(),
              test::esc(12) + "Maintenance has not run today. Hang on while it runs now...\r\n" +
                  test::esc(14) + std::string(13 + 30, '*'));
    // The date is not recorded by a run that stopped, and that is why the next start-up begins
    // again.
    EXPECT_EQ(test::loadPlayers(fx.dir)[1].lastPlayed, 0);
    // Nothing is rolled back: the planets and the ports before the gap keep the production they
    // were given.
    EXPECT_EQ(test::loadPlanets(fx.dir)[1].ore, 10);
    EXPECT_EQ(test::loadPorts(fx.dir)[2].ore.qty, 5000);

    // The operator restores the ports; the same day's next start-up treats everything again.
    Universe restored{test::loadPlayers(fx.dir), test::loadSectors(fx.dir),
                      test::loadPlanets(fx.dir), allPorts};
    restored.save(fx.dir);
    start();
    EXPECT_EQ(test::loadPlayers(fx.dir)[1].lastPlayed, 0x0305);
    // The planets are treated twice on the same day, so Mercury has two days' ore.
    EXPECT_EQ(test::loadPlanets(fx.dir)[1].ore, 20);
    // The interrupted run has its entry too, so a line in the log does not show that the run
    // reached its end.
    EXPECT_EQ(fx.dir.read(kLogFile), kLogStamp + "Maintenance ran for the day\r\n" + kLogStamp +
                                         "Maintenance ran for the day\r\n");
}

TEST_F(Maintenance, AliensDeployOnAlienDaysAndWithdrawOnTheOthers) {
    u.save(fx.dir);
    // Looks at fighters only and wants a count above 0, because a withdrawal leaves the owner
    // number in the record.
    auto alienSectors = [&] {
        std::vector<std::size_t> found;
        std::vector<SectorRecord> sectors = test::loadSectors(fx.dir);
        for (std::size_t s = 1; s < sectors.size(); ++s)
            if (sectors[s].fighters != 0 &&
                (sectors[s].fightersOwner == 2 || sectors[s].fightersOwner == 3))
                found.push_back(s);
        return found;
    };
    start(0x0307);  // the 7th: an alien day
    const std::vector<std::size_t> deployed = alienSectors();
    // Stops here if nothing was deployed; the withdrawal below would otherwise have nothing to
    // remove.
    ASSERT_FALSE(deployed.empty());
    for (std::size_t s : deployed) EXPECT_EQ(s % 2, 0u) << s;
    const std::string notice = test::esc(12) +
                               "Maintenance has not run today. Hang on while it runs now...\r\n" +
                               test::esc(14);
    // The deployment adds one star for each sector filled to the 63 of an ordinary day.
    EXPECT_EQ(fx.takeOutput(), notice + std::string(13 + 50 + deployed.size(), '*') + "\r\n");

    // 8 divided by 4 leaves 0, so this day withdraws. The deployed sectors have no owner, so each
    // is cleared and marked, giving the same number of stars as the day before.
    start(0x0308);
    EXPECT_TRUE(alienSectors().empty());
    EXPECT_EQ(fx.takeOutput(), notice + std::string(13 + 50 + deployed.size(), '*') + "\r\n");
}

TEST_F(Maintenance, WithoutTheFederationsRecordNothingRunsAndNothingIsWritten) {
    // Leaves only record 0. Without record 1 there is nowhere to keep the date, so the run must
    // not start at all, not even to print the notice or clear the flags.
    u.players.resize(1);
    u.save(fx.dir);
    fx.dir.write("PLYR007.P", "");
    const std::string before = files();
    start();
    EXPECT_EQ(fx.takeOutput(), "");
    EXPECT_EQ(files(), before);
}

TEST_F(Maintenance, CallerGoneAtTheNoticeChangesNothing) {
    u.save(fx.dir);
    fx.dir.write("PLYR007.P", "");
    const std::string before = files();
    // The carrier is dropped before the door opens, so the caller is already gone when the notice
    // is due.
    fx.platform.line.carrierOn = false;
    start();
    // The date is among the unchanged data, so the day's maintenance is still to be done.
    EXPECT_EQ(files(), before);
}

TEST_F(Maintenance, RepairPointsSectorsAtTheirPlanetsAndPorts) {
    u.sectors[15].planet = 0;  // Mercury's sector lost its link
    // Port 6 now claims sector 65, while its former sector, 68, still names it.
    u.ports[6].sector = 65;    // ports 5 and 6 both recorded in sector 65
    u.save(fx.dir);
    fx.open(true, false);

    repairLinks(*fx.door);
    // Planets are repaired before ports. Port 5 is not logged this time, because sector 65 still
    // names it when its turn comes; port 6 then overwrites the link.
    EXPECT_EQ(fx.dir.read(kLogFile),
              kLogStamp + "BUG FIX --> Mercury" + kLogStamp + "BUG FIX --> Port 6");
    std::vector<SectorRecord> sectors = test::loadSectors(fx.dir);
    EXPECT_EQ(sectors[15].planet, 1);
    EXPECT_EQ(sectors[65].port, 6);
    EXPECT_EQ(sectors[68].port, 6);  // a field is never cleared

    // From then on both ports are fixed every day and the sector keeps the higher number.
    const std::string firstDay = fx.dir.read(kLogFile);
    // Now sector 65 names port 6, so port 5 finds a mismatch and takes the sector, and port 6
    // takes it back. Mercury's link was mended the first time and is not logged again.
    repairLinks(*fx.door);
    EXPECT_EQ(fx.dir.read(kLogFile),
              firstDay + kLogStamp + "BUG FIX --> Port 5" + kLogStamp + "BUG FIX --> Port 6");
    sectors = test::loadSectors(fx.dir);
    EXPECT_EQ(sectors[65].port, 6);
    EXPECT_EQ(sectors[15].planet, 1);
}

}  // namespace
}  // namespace vex
