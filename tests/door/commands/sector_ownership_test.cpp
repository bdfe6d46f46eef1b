// Buying sectors and ports, collecting credits and stationing forces, on a real game directory.
#include "door/commands/sector_ownership.h"

#include <gtest/gtest.h>

#include "common/file_names.h"
#include "common/text.h"
#include "door/commands/commands.h"
#include "tests/support/ansi_literals.h"
#include "tests/support/caller_test.h"
#include "tests/support/door_fixture.h"

namespace vex {
namespace {

using test::loadPlanets;
using test::loadPlayers;
using test::loadPorts;
using test::loadSectors;

// Checks buying, collecting and deploying by running each command on saved files and comparing the
// text, the log and the records written. OwnershipTest adds Ann, the caller, and Bob, the other
// owner, to the universe. A test changes u, calls start() to put it into play and then gives run()
// a command with its keys. The command works on the files, so u keeps the state before it and is
// the base for the expected records. The last test calls transferCredits directly with plain
// numbers.
std::string C(unsigned n) {
    return test::esc(n);
}
const std::string kDoneLine = C(18) + "\r\n* * * * * DONE * * * * *\r\n";

constexpr uint16_t kAnn = 4;  // in sector 50: no owner, no port
constexpr uint16_t kBob = 5;

class OwnershipTest : public test::CallerTest {
  protected:
    OwnershipTest() {
        // The order matters: after records 0 to 3 of basic() the first player added is number 4
        // and the second is 5, as kAnn and kBob say.
        addPlayer("Ann", 50);
        addPlayer("Bob", 90);
    }
    PlayerRecord& ann() { return player(kAnn); }
};

TEST_F(OwnershipTest, BuyingTheSectorTakesExactlyTenThousand) {
    ann().credits = 10000;
    start();
    // Buying the sector ends the command; only a refusal goes on to the port. A lower-case y
    // counts as yes and is echoed as Y.
    EXPECT_EQ(run(buyCommand, "y"), After::Prompt);
    EXPECT_EQ(fx.takeOutput(), C(9) + "\r\nBuy this sector for 10000 credits? Y\r\n" + kDoneLine);
    EXPECT_EQ(loadPlayers(fx.dir)[kAnn].credits, 0);
    SectorRecord expected = u.sectors[50];
    expected.owner = kAnn;
    EXPECT_EQ(loadSectors(fx.dir)[50], expected);
    EXPECT_EQ(log(), "\r\n03-05 09:07 Purchased sector  50");
}

TEST_F(OwnershipTest, ASectorOneCreditShortIsNotBought) {
    ann().credits = 9999;
    start();
    // The file is kept as bytes, so a change to any sector would show, not just one to sector 50.
    const std::string sectors = fx.dir.read(kSectorFile);
    EXPECT_EQ(run(buyCommand, "Y"), After::Prompt);
    EXPECT_EQ(fx.takeOutput(), C(9) + "\r\nBuy this sector for 10000 credits? Y\r\n" + C(4) +
                                   "\r\nYou can't afford to buy it!");
    EXPECT_EQ(fx.dir.read(kSectorFile), sectors);
    EXPECT_EQ(loadPlayers(fx.dir)[kAnn], ann());
}

TEST_F(OwnershipTest, DecliningASectorWithoutPortEndsThere) {
    start();
    EXPECT_EQ(run(buyCommand, "N"), After::Prompt);
    EXPECT_EQ(fx.takeOutput(), C(9) + "\r\nBuy this sector for 10000 credits? N\r\n" + C(20) +
                                   "\r\nThere is no port in this sector!");
}

TEST_F(OwnershipTest, APortIsPricedFromWhatItStillTrades) {
    // Sector 56 (port 2) belongs to Bob, so only the port is offered.
    ann().sector = 56;
    ann().credits = 6000;
    u.sectors[56].owner = kBob;
    PortRecord& port = u.ports[2];
    // The price is two credits for each unit in stock: 900 + 1200 + 400 is 2500 units, so 5000
    // credits. Ann's 6000 leave her with 1000.
    port.ore.qty = 900;
    port.organics.qty = 1200;
    port.equipment.qty = 400;
    port.credits = 700;
    start();
    EXPECT_EQ(run(buyCommand, "Y"), After::Prompt);
    EXPECT_EQ(fx.takeOutput(), C(9) + "\r\nBuy this port? Y\r\n" +
                                   "\r\nIt will cost  5000 credits.\r\n" + kDoneLine);
    PortRecord expected = port;
    expected.owner = kAnn;
    expected.credits = 0;  // what the port held is lost
    EXPECT_EQ(loadPorts(fx.dir)[2], expected);
    EXPECT_EQ(loadPlayers(fx.dir)[kAnn].credits, 1000);
    EXPECT_EQ(log(), "\r\n03-05 09:07 Purchased Port 2");
}

TEST_F(OwnershipTest, PortsThatCannotBeBought) {
    struct Case {
        const char* what;
        uint16_t owner, qty, credits;
        std::string tail;
    };
    // An owned port is refused before a price is shown, even when the owner is Ann herself. The
    // price of 60000 is 3 times 10000 units at 2 each, one credit more than she has. 393210 needs
    // more than 16 bits: cut down to them it would be 65530, and her 65535 credits would seem to
    // be enough.
    const Case cases[] = {
        {"already owned", kBob, 10, 65535,
         C(12) + "\r\nSorry, but it's already owned by another player."},
        {"the player's own", kAnn, 10, 65535,
         C(12) + "\r\nSorry, but it's already owned by another player."},
        {"too dear", kNobody, 10000, 59999,
         "\r\nIt will cost 60000 credits.\r\n" + C(4) + "\r\nYou can't afford to buy it!"},
        {"dearer than any purse", kNobody, 65535, 65535,
         "\r\nIt will cost 393210 credits.\r\n" + C(4) + "\r\nYou can't afford to buy it!"},
    };
    ann().sector = 56;
    // A sector that has an owner is not offered for sale, so the port question comes first and
    // takes the Y.
    u.sectors[56].owner = kAnn;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ann().credits = c.credits;
        u.ports[2].owner = c.owner;
        for (Product p : kProducts) u.ports[2].product(p).qty = c.qty;
        start();
        EXPECT_EQ(run(buyCommand, "Y"), After::Prompt);
        EXPECT_EQ(fx.takeOutput(), C(9) + "\r\nBuy this port? Y\r\n" + c.tail);
        EXPECT_EQ(loadPorts(fx.dir)[2], u.ports[2]);
        EXPECT_EQ(loadPlayers(fx.dir)[kAnn], ann());
    }
}

TEST_F(OwnershipTest, AnEmptyPortIsFree) {
    ann().sector = 56;
    for (Product p : kProducts) u.ports[2].product(p).qty = 0;
    start();
    // Sector 56 has no owner here, so it is offered first and needs the N before the Y can reach
    // the port.
    EXPECT_EQ(run(buyCommand, "NY"), After::Prompt);
    EXPECT_EQ(fx.takeOutput(), C(9) + "\r\nBuy this sector for 10000 credits? N\r\n" + C(9) +
                                   "\r\nBuy this port? Y\r\n" +
                                   "\r\nIt will cost     0 credits.\r\n" + kDoneLine);
    EXPECT_EQ(loadPorts(fx.dir)[2].owner, kAnn);
    EXPECT_EQ(loadPlayers(fx.dir)[kAnn].credits, 1000);
}

TEST_F(OwnershipTest, CollectTakesPortsThenPlanets) {
    ann().credits = 100;
    u.ports[2].owner = kAnn;
    u.ports[2].credits = 600;
    u.ports[3].owner = kAnn;  // nothing to take: not named
    u.ports[4].owner = kBob;
    u.ports[4].credits = 40;
    u.planets[6].owner = kAnn;
    u.planets[6].credits = 70;
    start();
    // 100 aboard, 600 from Port 2 and 70 from Saturn make 770. Bob's 40 stay in his port.
    EXPECT_EQ(run(collectCommand, ""), After::Prompt);
    EXPECT_EQ(fx.takeOutput(), C(14) + "Port 2\r\nSaturn\r\n" + kDoneLine);
    EXPECT_EQ(loadPlayers(fx.dir)[kAnn].credits, 770);
    const auto ports = loadPorts(fx.dir);
    EXPECT_EQ(ports[2].credits, 0);
    EXPECT_EQ(ports[4].credits, 40);
    EXPECT_EQ(loadPlanets(fx.dir)[6].credits, 0);
}

TEST_F(OwnershipTest, CollectStopsAtTheCapWithoutDone) {
    // Only 100 credits fit below 65535, so Port 2 keeps 500 of its 600. Collecting stops there:
    // Port 5 and the planet are neither named nor emptied, and the closing line is left out.
    ann().credits = 65435;
    u.ports[2].owner = kAnn;
    u.ports[2].credits = 600;
    u.ports[5].owner = kAnn;
    u.ports[5].credits = 10;
    u.planets[6].owner = kAnn;
    u.planets[6].credits = 70;
    start();
    EXPECT_EQ(run(collectCommand, ""), After::Prompt);
    EXPECT_EQ(fx.takeOutput(), C(14) + "Port 2\r\n");
    EXPECT_EQ(loadPlayers(fx.dir)[kAnn].credits, 65535);
    const auto ports = loadPorts(fx.dir);
    EXPECT_EQ(ports[2].credits, 500);
    EXPECT_EQ(ports[5].credits, 10);
    EXPECT_EQ(loadPlanets(fx.dir)[6].credits, 70);
}

// The question of both deploy commands, with the typed answer echoed. The total counts what is
// aboard plus what already lies in the sector.
std::string leaveHowMany(uint32_t total, std::string_view answer) {
    return "\r\nYou have " + putNumber5(total) + " total. Leave how many here? " +
           std::string(answer) + "\r\n";
}

TEST_F(OwnershipTest, MinesAreDroppedAndTakenBackWithOneCommand) {
    ann().mines = 120;
    start();
    EXPECT_EQ(run(deployMinesCommand, "100\r"), After::Prompt);
    EXPECT_EQ(fx.takeOutput(), leaveHowMany(120, "100") + kDoneLine);
    EXPECT_EQ(loadPlayers(fx.dir)[kAnn].mines, 20);
    EXPECT_EQ(loadSectors(fx.dir)[50].mines, 100);
    EXPECT_EQ(loadSectors(fx.dir)[50].minesOwner, kAnn);

    // There is no new start(), so this works on what the first command left: 20 aboard and 100 in
    // the sector, again 120 in total. The answer is how many shall remain, not how many to add, so
    // 0 takes all of them back.
    EXPECT_EQ(run(deployMinesCommand, "0\r"), After::Prompt);
    EXPECT_EQ(fx.takeOutput(), leaveHowMany(120, "0") + kDoneLine);
    EXPECT_EQ(loadPlayers(fx.dir)[kAnn].mines, 120);
    SectorRecord expected = u.sectors[50];
    expected.minesOwner = kAnn;  // still recorded for the empty field
    EXPECT_EQ(loadSectors(fx.dir)[50], expected);
}

TEST_F(OwnershipTest, DeploymentAnswersOutsideTheLimits) {
    struct Case {
        const char* what;
        After (*command)(Door&);
        uint16_t aboard;
        const char* answer;
        std::string tail;
        uint16_t inSector, aboardAfter;
    };
    // The limits are 500 mines and 25000 fighters in a sector, and the limit itself is allowed.
    // Asking for more than the total ends the command without a message. In the first three rows
    // nothing moves.
    const Case cases[] = {
        {"501 mines", deployMinesCommand, 600, "501",
         C(12) + "\r\nYou are limited to 500 per sector.", 0, 600},
        {"more mines than there are", deployMinesCommand, 120, "121", "", 0, 120},
        {"25001 fighters", deployFightersCommand, 30000, "25001",
         C(12) + "\r\nYou are limited to 25000 per sector.", 0, 30000},
        {"the full 25000 fighters", deployFightersCommand, 30000, "25000", kDoneLine, 25000, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both counts are set because the row's command decides which one is used; the checks
        // below pick the same one by comparing the command pointer.
        ann().mines = ann().fighters = c.aboard;
        start();
        EXPECT_EQ(run(c.command, std::string(c.answer) + "\r"), After::Prompt);
        EXPECT_EQ(fx.takeOutput(), leaveHowMany(c.aboard, c.answer) + c.tail);
        const bool mines = c.command == deployMinesCommand;
        const PlayerRecord me = loadPlayers(fx.dir)[kAnn];
        const SectorRecord here = loadSectors(fx.dir)[50];
        EXPECT_EQ(mines ? here.mines : here.fighters, c.inSector);
        EXPECT_EQ(mines ? me.mines : me.fighters, c.aboardAfter);
    }
}

TEST_F(OwnershipTest, DeploymentRefusals) {
    struct Case {
        const char* what;
        After (*command)(Door&);
        SectorRecord sector;
        uint16_t aboard;
        std::string message;
        After after;
    };
    const std::array<uint16_t, 3> w{51, 49, 60};
    // The last five values of a sector here are fighters, their owner, mines, their owner and the
    // sector's owner. Mines of Bob's stop Ann even in her own sector, but an empty field that
    // still carries his number does not: that row gets as far as finding nothing to leave. An
    // owner of 0 does not stop her either.
    const Case cases[] = {
        {"another's sector",
         deployFightersCommand,
         {w, 0, 0, 0, 0, 0, 0, kBob},
         10,
         "You don't own this sector!",
         After::LoopTop},
        {"another's mines",
         deployMinesCommand,
         {w, 0, 0, 0, 0, 4, kBob, kAnn},
         10,
         "The ones already here aren't yours!",
         After::LoopTop},
        {"nothing to leave",
         deployMinesCommand,
         {w, 0, 0, 0, 0, 0, kBob, 0},
         0,
         "You don't have any to leave here!",
         After::Prompt},
        {"a total beyond 65535",
         deployFightersCommand,
         {w, 0, 0, 25000, kAnn, 0, 0, 0},
         40536,
         "You are limited to 25000 per sector.",
         After::Prompt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        u.sectors[50] = c.sector;
        ann().mines = ann().fighters = c.aboard;
        start();
        // Both files are kept as bytes, so a refusal that wrote to any record would show.
        const std::string files = fx.dir.read(kSectorFile) + fx.dir.read(kPlayerFile);
        EXPECT_EQ(run(c.command, "1\r"), c.after);
        // The refusal is the whole output, so the question of how many to leave was not asked. In
        // the last row 40536 aboard and 25000 in the sector make 65536, one more than 16 bits
        // hold; wrapped, the total would be 0.
        EXPECT_EQ(fx.takeOutput(), C(12) + "\r\n" + c.message);
        EXPECT_EQ(fx.dir.read(kSectorFile) + fx.dir.read(kPlayerFile), files);
    }
}

TEST(OwnershipRules, CreditTransferStopsAtTheCap) {
    struct Case {
        uint16_t ship, source;
        CreditTransfer expected;
    };
    const Case cases[] = {
        {100, 600, {700, 0, false}},
        {64935, 600, {65535, 0, false}},
        {64936, 600, {65535, 1, true}},
        {65535, 65535, {65535, 65535, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ship);
        // The amount moved is the smaller of the source and the room below 65535. From 64936 only
        // 599 fit, so 1 of the 600 stays behind and capped is set. From 64935 all 600 fit and
        // reach 65535 exactly, which does not count as capped.
        const CreditTransfer t = transferCredits(c.ship, c.source);
        EXPECT_EQ(t.ship, c.expected.ship);
        EXPECT_EQ(t.source, c.expected.source);
        EXPECT_EQ(t.capped, c.expected.capped);
    }
}

}  // namespace
}  // namespace vex
