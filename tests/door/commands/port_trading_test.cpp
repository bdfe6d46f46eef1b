// The P command: the offer figures, a visitor's walk through the offers, and the port display.
#include "door/commands/port_trading.h"

#include <gtest/gtest.h>

#include "tests/support/ansi_literals.h"
#include "tests/support/door_fixture.h"

namespace vex {
namespace {

using test::DoorFixture;
using test::esc;
using test::makePlayer;
using test::Universe;

// Checks a visitor's dealings at a port, from the arithmetic up to whole visits. The PortOffers
// tests call the offer and settlement functions with plain numbers, PortVisit runs portCommand on
// saved files with typed keys, and PortDisplay checks the table that showPort prints. A PortVisit
// test first changes u and then calls start(), which saves it and opens the door. The visit itself
// works on the files, so u still holds the state before it, and the expected records are built
// from u.
const std::string kTurnsLine = "\r\n 300 turns left, 30 minutes left\r\n";

// The product values are quantity, unit price, daily figure and B or S; the expected values are
// units and then the total price.
struct SellCase {
    uint16_t freeHolds, credits;
    PortProduct product;
    Offer expected;
};

TEST(PortOffers, PortSellsWhatFitsHoldsStockAndPurse) {
    const SellCase cases[] = {
        {200, 1000, {500, 16, 890, 'S'}, {62, 992}},  // the credits limit
        {40, 1000, {500, 16, 890, 'S'}, {40, 640}},   // the free holds limit
        {200, 60000, {30, 7, 500, 'S'}, {30, 210}},   // the stock limit
        {0, 60000, {500, 7, 500, 'S'}, {0, 0}},       // full holds: nothing
        {200, 15, {500, 16, 890, 'S'}, {0, 0}},       // not even one unit
        {200, 0, {500, 0, 500, 'S'}, {200, 0}},       // a free product costs nothing
    };
    for (const SellCase& c : cases) {
        // The units are the smallest of free holds, stock and what the credits can pay for, and
        // the price is units times unit price. 1000 credits at 16 buy 62 whole units for 992. At a
        // unit price of 0 there is nothing to divide by, so the credits set no limit and the 200
        // free holds decide.
        Offer got = portSellOffer(c.freeHolds, c.credits, c.product);
        EXPECT_EQ(got.units, c.expected.units) << c.freeHolds << " " << c.credits;
        EXPECT_EQ(got.price, c.expected.price) << c.freeHolds << " " << c.credits;
    }
}

TEST(PortOffers, PortBuysUpToItsQuantityAndThePriceStopsAt65535) {
    struct Case {
        uint16_t cargo;
        PortProduct product;
        Offer expected;
    } const cases[] = {
        {100, {9500, 35, 950, 'B'}, {100, 3500}},
        {5000, {120, 10, 950, 'B'}, {120, 1200}},
        {3000, {9500, 35, 950, 'B'}, {3000, 65535}},  // 105000 in full would wrap
    };
    for (const Case& c : cases) {
        // The units are the smaller of the cargo and the port's quantity, so 5000 aboard against
        // 120 wanted gives 120. A capped price does not reduce the units: 3000 at 35 would be
        // 105000, which wraps to 39464 in 16 bits, so the offer is 65535 for all 3000.
        Offer got = portBuyOffer(c.cargo, c.product);
        EXPECT_EQ(got.units, c.expected.units) << c.cargo;
        EXPECT_EQ(got.price, c.expected.price) << c.cargo;
    }
}

TEST(PortOffers, SettlingMovesGoodsAndCreditsWithinTheirBounds) {
    PlayerRecord ship;
    ship.ore = 100;
    ship.credits = 1000;
    PortRecord port;
    port.ore = {9500, 35, 950, 'B'};
    port.credits = 0;
    settlePortBuys(ship, port, Product::Ore, {100, 3500});
    EXPECT_EQ(ship.ore, 0);
    EXPECT_EQ(ship.credits, 4500);  // paid in full by a port without credits
    EXPECT_EQ(port.ore.qty, 9400);
    EXPECT_EQ(port.credits, 0);

    ship.credits = 64000;
    ship.equipment = 0;
    port.equipment = {500, 16, 890, 'S'};
    port.credits = 65000;
    // The ship pays the full 992, from 64000 down to 63008. The port would reach 65992, more than
    // 16 bits hold, so it stops at 65535.
    settlePortSells(ship, port, Product::Equipment, {62, 992});
    EXPECT_EQ(ship.equipment, 62);
    EXPECT_EQ(ship.credits, 63008);
    EXPECT_EQ(port.equipment.qty, 438);
    EXPECT_EQ(port.credits, 65535);

    ship.credits = 64000;
    port.ore.qty = 9400;
    ship.ore = 50;
    // This deal starts from the 65535 the sale above left in the port. The ship would reach 65750
    // and stops at 65535, but the port still pays the full 1750, which leaves 63785.
    settlePortBuys(ship, port, Product::Ore, {50, 1750});
    EXPECT_EQ(ship.credits, 65535);
    EXPECT_EQ(port.credits, 63785);
}

// The result is the smaller of credits divided by unit price, rounded down, and the room below the
// limit: 4999 at 100 pays for 49 although there is room for 50. A ship already above the limit
// must give 0, because limit minus aboard would be negative there.
TEST(PortOffers, FederationUnitsAreLimitedByCreditsAndTheShipsLimit) {
    struct Case {
        uint16_t credits, aboard, unitPrice, limit, expected;
    } const cases[] = {
        {5000, 24950, 100, 25000, 50},  // 50 short of the limit
        {65535, 24950, 100, 25000, 50}, {4999, 24950, 100, 25000, 49},
        {65535, 25000, 100, 25000, 0},  // at the limit
        {65535, 26000, 100, 25000, 0},  // above it
        {249, 10, 250, 5000, 0},        // not one hold affordable
        {60000, 1, 500, 500, 120},
    };
    for (const Case& c : cases)
        EXPECT_EQ(federationUnits(c.credits, c.aboard, c.unitPrice, c.limit), c.expected)
            << c.credits << " " << c.aboard;
}

// Visits by record 4, who starts in sector 1 at Federation HQ. Tests that need an ordinary port
// move him to sector 56, where port 2 is.
class PortVisit : public ::testing::Test {
  protected:
    void SetUp() override {
        u = Universe::basic();
        // HQ buys ore and sells the other two, so a visit can lead to offers in both directions.
        // The different unit prices of 10, 7 and 16 make a mixed-up product show in the totals.
        PortRecord& hq = u.ports[1];
        hq.ore = {9500, 10, 950, 'B'};
        hq.organics = {9500, 7, 950, 'S'};
        hq.equipment = {9500, 16, 950, 'S'};
        u.players.push_back(makePlayer("Test Caller", "Ace", 1));
    }
    PlayerRecord& me() { return u.players[4]; }
    // Call this after all changes to u, since later ones would not reach the files the door works
    // on.
    void start() {
        u.save(f.dir);
        f.open();
        f.playAs(4);
        // Once the typed keys are used up, the next key read fails by the idle limit.
        f.platform.line.hangUpWhenDrained = false;
    }

    Universe u;
    DoorFixture f;
};

// The display for the quantities set in SetUp. The ore and organics rows end in a space and the
// equipment row does not, which matters because the text is compared exactly.
const std::string kHqDisplay =
    "\r\n" + esc(11) +
    "Welcome to starport Federation HQ\r\nOwned and operated by The Federation\r\n\r\n" + esc(9) +
    "Product   B/S   $    Qty    Daily\r\n" + esc(2) +
    "=======   ===   ==   ====   =====" + esc(4) +
    "\r\nOre        B    10   9500     950 "
    "\r\nOrg        S     7   9500     950 "
    "\r\nEqu        S    16   9500     950";

TEST_F(PortVisit, FederationHqWalksThroughEveryOfferInOrder) {
    me().holds = 100;
    // 50 of the 100 holds stay free, so both goods the port sells are offered at 50 units.
    me().ore = 50;
    me().credits = 60000;
    start();
    // One N each for ore, organics, equipment, fighters, holds and mines. The visit then goes on
    // to further questions, so only the front of the output is compared.
    f.type("NNNNNN");
    EXPECT_EQ(portCommand(*f.door), After::LoopTop);
    // Goods cost units times the port's price, so 50 organics at 7 are 350. The Federation's own
    // prices are 100 for a fighter, 250 for a hold and 500 for a mine, so 60000 credits pay for
    // 600, 240 or 120.
    const std::string offers =
        esc(2) + "\r\nBuying ore:    50 units for   500 credits." + esc(9) +
        " Do you accept? N\r\n" + esc(14) + "\r\nSelling org:   50 units for   350 credits." +
        esc(9) + " Do you accept? N\r\n" + esc(14) +
        "\r\nSelling equ:   50 units for   800 credits." + esc(9) + " Do you accept? N\r\n" +
        esc(12) + "\r\nSelling fighters:  600 units for 60000 credits." + esc(9) +
        " Do you accept? N\r\n" + esc(12) + "\r\nSelling holds:  240 units for 60000 credits." +
        esc(9) + " Do you accept? N\r\n" + esc(12) +
        "\r\nSelling mines:  120 units for 60000 credits." + esc(9) + " Do you accept? N\r\n";
    const std::string expected = kTurnsLine + kHqDisplay + offers;
    std::string out = f.takeOutput();
    EXPECT_EQ(out.substr(0, expected.size()), expected) << test::visible(out);
    EXPECT_EQ(out.find("Neither one"), std::string::npos);  // declined offers still count

    PlayerRecord after = me();
    // The screen showed 300 turns because that line is printed before docking takes one. Declined
    // offers change nothing else in the record.
    after.turns = 299;
    EXPECT_EQ(test::loadPlayers(f.dir)[4], after);
    EXPECT_EQ(test::loadPorts(f.dir)[1], u.ports[1]);
}

TEST_F(PortVisit, DecliningEveryFederationSaleLeadsToTheServiceOffers) {
    me().holds = 100;
    // No ore is set here, so there is no buying offer and the sixth N reaches the cloak question.
    me().credits = 60000;
    start();
    f.type("NNNNNN");  // organics, equipment, fighters, holds, mines, the cloak
    EXPECT_EQ(portCommand(*f.door), After::LoopTop);
    std::string out = f.takeOutput();
    const std::string mines =
        "Selling mines:  120 units for 60000 credits." + esc(9) + " Do you accept? N\r\n";
    std::size_t at = out.find(mines);
    ASSERT_NE(at, std::string::npos) << test::visible(out);
    // Only the text after the mines offer is searched, which proves that the services come after
    // the sales.
    std::string services = out.substr(at + mines.size());
    std::size_t cloak = services.find("Purchase a day's cloak for 12500 credits? N");
    std::size_t protection =
        services.find("Pay the Federation 27500 credits to protect you today? ");
    std::size_t bribe = services.find("Bribe the Federation to leave you alone? ");
    EXPECT_NE(cloak, std::string::npos) << test::visible(services);
    // A missing text gives npos, the largest value. As the bribe is found and the three positions
    // rise, the protection question must have been found too.
    EXPECT_LT(cloak, protection);
    EXPECT_LT(protection, bribe);
    EXPECT_NE(bribe, std::string::npos);
}

TEST_F(PortVisit, AcceptingAFederationSaleEndsTheVisit) {
    me().holds = 100;
    me().credits = 60000;
    // 50 short of the limit of 25000, so the offer is 50 fighters for 5000 although the credits
    // would pay for 600.
    me().fighters = 24950;
    start();
    // Both goods offers declined, the fighters taken; the keys after that are never read.
    f.type("NNYYYY");
    EXPECT_EQ(portCommand(*f.door), After::LoopTop);
    std::string out = f.takeOutput();
    EXPECT_NE(out.find(esc(12) + "\r\nSelling fighters:   50 units for  5000 credits." + esc(9) +
                       " Do you accept? Y\r\n"),
              std::string::npos)
        << test::visible(out);
    EXPECT_EQ(out.find("Selling holds"), std::string::npos);
    // Three of the six keys were read: two refusals and the Y for the fighters.
    EXPECT_EQ(f.platform.line.input.size(), 3u);  // nothing more was asked

    PlayerRecord after = me();
    after.turns = 299;
    after.fighters = 25000;
    after.credits = 55000;
    EXPECT_EQ(test::loadPlayers(f.dir)[4], after);
}

TEST_F(PortVisit, AShipAtTheFighterLimitGoesStraightToTheHoldsOffer) {
    me().holds = 10;
    me().ore = 10;  // full holds: no goods offers
    me().credits = 5000;
    // 5000 credits would pay for 50 fighters, so only the limit can keep that offer away.
    me().fighters = 25000;
    start();
    f.type("N");
    portCommand(*f.door);
    std::string out = f.takeOutput();
    // Full holds do not stop the ship from selling its ore, so that offer comes first and takes
    // the N. The holds offer finds no key left, and the output ends right after its question.
    EXPECT_EQ(out.substr(kTurnsLine.size() + kHqDisplay.size()),
              esc(2) + "\r\nBuying ore:    10 units for   100 credits." + esc(9) +
                  " Do you accept? N\r\n" + esc(12) +
                  "\r\nSelling holds:   20 units for  5000 credits." + esc(9) + " Do you accept? ")
        << test::visible(out);
}

TEST_F(PortVisit, AcceptedTradesAreWrittenToShipAndPort) {
    PortRecord& port = u.ports[2];  // sector 56
    port.ore = {9500, 35, 950, 'B'};
    port.organics = {0, 7, 500, 'S'};
    port.equipment = {500, 16, 890, 'S'};
    port.credits = 0;
    me().sector = 56;
    me().holds = 300;
    me().ore = 100;
    me().credits = 1000;
    start();
    // The second offer is worked out from the ship as the first trade left it. The ore brings 1000
    // credits up to 4500, which pay for 281 units at 16, or 4496, within the 300 holds now free.
    // Worked out from the old 1000 credits it would be only 62 units.
    f.type("YY");
    EXPECT_EQ(portCommand(*f.door), After::LoopTop);
    std::string out = f.takeOutput();
    EXPECT_NE(out.find("Buying ore:   100 units for  3500 credits."), std::string::npos);
    EXPECT_EQ(out.find("Selling org"), std::string::npos);  // nothing left to sell
    EXPECT_NE(out.find("Selling equ:  281 units for  4496 credits."), std::string::npos);

    PlayerRecord ship = me();
    ship.turns = 299;
    ship.ore = 0;
    ship.equipment = 281;
    ship.credits = 4;
    EXPECT_EQ(test::loadPlayers(f.dir)[4], ship);
    port.ore.qty = 9400;
    port.equipment.qty = 219;
    port.credits = 4496;  // 3500 paid out of nothing, then the sale's 4496 came in
    EXPECT_EQ(test::loadPorts(f.dir)[2], port);
}

TEST_F(PortVisit, NothingToTradeSaysSo) {
    me().sector = 56;  // port 2 sells everything
    me().ore = 10;     // and the holds are full
    start();
    EXPECT_EQ(portCommand(*f.door), After::LoopTop);
    // A port that sells ore does not buy the ship's, and full holds leave no room to buy, so the
    // message follows the table with no offer between.
    EXPECT_EQ(f.takeOutput(),
              kTurnsLine + "\r\n" + esc(11) +
                  "Welcome to starport Port 2\r\nOwned and operated by nobody\r\n\r\n" + esc(9) +
                  "Product   B/S   $    Qty    Daily\r\n" + esc(2) +
                  "=======   ===   ==   ====   =====" + esc(4) +
                  "\r\nOre        S    10   5000     500 "
                  "\r\nOrg        S    10   5000     500 "
                  "\r\nEqu        S    10   5000     500" +
                  esc(10) + "\r\nNeither one of you have anything the other wants!");
}

TEST_F(PortVisit, NoPortOrNoTurnsRefusesTheVisit) {
    me().sector = 2;
    start();
    EXPECT_EQ(portCommand(*f.door), After::LoopTop);
    // The check for a port comes before the turns line, which is missing from this output.
    EXPECT_EQ(f.takeOutput(), esc(20) + "\r\nThere is no port in this sector!");
    EXPECT_EQ(test::loadPlayers(f.dir)[4].turns, 300);  // no turn spent

    f.door->here.ship.sector = 56;
    f.door->here.ship.turns = 0;
    // The files were already written by start(), so this change goes through the door's own ship
    // and is saved and reloaded.
    saveShip(*f.door);
    reloadState(*f.door);
    // Running out of turns returns to the prompt, while the missing port above went to the loop
    // top.
    EXPECT_EQ(portCommand(*f.door), After::Prompt);
    EXPECT_EQ(f.takeOutput(), "\r\n   0 turns left, 30 minutes left\r\n" + esc(20) +
                                  "\r\nYou don't have any turns left!");
}

TEST_F(PortVisit, AShipDestroyedInTheWorldsTurnDoesNotDock) {
    me().sector = 56;
    me().turns = 7;  // the world takes its step before this turn
    me().fighters = 2500;
    PlayerRecord drone = makePlayer("", "Drone", 56);
    drone.fighters = 60000;
    drone.ore = 9;          // somebody else's
    drone.equipment = 123;  // guarding its sector
    u.players.push_back(drone);
    start();
    // The list holds player numbers: the caller is 4, so the drone pushed after him is 5.
    f.door->world.droneList = {5};
    EXPECT_EQ(portCommand(*f.door), After::LoopTop);
    EXPECT_EQ(f.takeOutput().find("Welcome to starport"), std::string::npos);
    // In the saved record, sector 0 marks the destroyed ship.
    EXPECT_EQ(test::loadPlayers(f.dir)[4].sector, 0);
}

TEST(PortDisplay, ShowsTheTableAndTheOwnersCreditsInFull) {
    Universe u = Universe::basic();
    u.players.push_back(makePlayer("Test Caller", "Ace", 56));
    PortRecord& port = u.ports[2];
    port.ore = {9500, 35, 950, 'B'};
    port.organics = {0, 7, 500, 'S'};
    port.equipment = {30000, 16, 890, 'S'};
    port.credits = 1234;
    DoorFixture f;
    u.save(f.dir);
    f.open();
    f.playAs(4);
    f.platform.line.hangUpWhenDrained = false;
    // The quantity column has room for four digits, so 30000 is shown in full and moves the daily
    // figure one place to the right.
    const std::string table = "\r\n\r\n" + esc(9) + "Product   B/S   $    Qty    Daily\r\n" +
                              esc(2) + "=======   ===   ==   ====   =====" + esc(4) +
                              "\r\nOre        B    35   9500     950 "
                              "\r\nOrg        S     7      0     500 "
                              "\r\nEqu        S    16   30000     890";

    // The port holds 1234 credits, but the caller does not own it, so no credits line is shown.
    ASSERT_TRUE(showPort(*f.door, 2));
    EXPECT_EQ(
        f.takeOutput(),
        "\r\n" + esc(11) + "Welcome to starport Port 2\r\nOwned and operated by nobody" + table);

    u.ports[2].owner = 4;
    // The files are saved again while the door stays open, so the second display is right only if
    // showPort reads them on each call. The owner's name is the alias of player 4.
    u.save(f.dir);
    ASSERT_TRUE(showPort(*f.door, 2));
    EXPECT_EQ(f.takeOutput(), "\r\n" + esc(11) +
                                  "Welcome to starport Port 2\r\nOwned and operated by Ace" +
                                  table + "\r\nCredits:   1234\r\n");

    EXPECT_FALSE(showPort(*f.door, 51));  // past the end of the file
}

}  // namespace
}  // namespace vex
