// The owner's menu at his own port: its keys, the caps on what moves, and the records written.
#include <gtest/gtest.h>

#include "door/commands/port_trading.h"
#include "tests/support/ansi_literals.h"
#include "tests/support/caller_test.h"
#include "tests/support/door_fixture.h"

namespace vex {
namespace {

using test::DoorFixture;
using test::esc;
using test::makePlayer;
using test::Universe;

// Checks the menu that portCommand opens when the caller owns the port where he docks. Two tests
// call unloadInto and ownerTakeUnits with plain numbers; the others run whole visits, from saved
// files and typed keys to the text shown and the records written. OwnerMenu tests change me() and
// port() before dock(), and copies of those records, edited by hand, become what is expected on
// disk.
TEST(PortOwnerRules, UnloadFillsTheStoreToItsCapAndKeepsTheRestAboard) {
    struct Case {
        uint16_t stock, cargo, cap;
        Unloaded expected;
    } const cases[] = {
        {29000, 2000, 30000, {30000, 1000}},
        {100, 50, 30000, {150, 0}},
        {29000, 1000, 30000, {30000, 0}},
        {4500, 800, 5000, {5000, 300}},
        {30000, 65535, 30000, {30000, 65535}},
        {31000, 10, 30000, {31000, 10}},  // a store above its cap takes nothing and gives nothing
    };
    for (const Case& c : cases) {
        // What moves is the smaller of the cargo and the room left: 4500 in a store capped at 5000
        // leaves room for 500, so 800 aboard becomes 300. In the row with 30000 and 65535 the
        // plain sum would not fit in 16 bits.
        Unloaded got = unloadInto(c.stock, c.cargo, c.cap);
        EXPECT_EQ(got.stock, c.expected.stock) << c.stock << " + " << c.cargo;
        EXPECT_EQ(got.cargo, c.expected.cargo) << c.stock << " + " << c.cargo;
    }
}

TEST(PortOwnerRules, TakesAreLimitedByStockFreeHoldsAnd5000) {
    // The smallest of stock, free holds and 5000 wins, and each of these three checks makes a
    // different one the smallest.
    EXPECT_EQ(ownerTakeUnits(9000, 6000), 5000);
    EXPECT_EQ(ownerTakeUnits(300, 6000), 300);
    EXPECT_EQ(ownerTakeUnits(9000, 20), 20);
}

class OwnerMenu : public test::CallerTest {
  protected:
    void SetUp() override {
        // The caller is pushed after records 0 to 3 of basic(), so his number is 4, and that makes
        // him the owner.
        u.ports[2].owner = 4;  // Port 2, sector 56
        u.players.push_back(makePlayer("Test Caller", "Ace", 56));
    }
    PlayerRecord& me() { return u.players[4]; }
    PortRecord& port() { return u.ports[2]; }
    // Docks with the keys typed; returns what followed the port display.
    std::string dock(std::string_view keys) {
        return runFrom(portCommand, keys, kPrompt, After::LoopTop);
    }

    // The text that dock() returns starts with this prompt, so the expected output below starts
    // with it too.
    const std::string kPrompt = esc(7) + "\r\nPort command? (?=Help): " + esc(15);
    // Another name for the base class's fixture, so f.dir is the directory the visit wrote to.
    DoorFixture& f = fx;
};

TEST_F(OwnerMenu, HelpBadKeysRedisplayAndLeave) {
    port().credits = 77;
    // Four keys: help, an unknown letter that is echoed in upper case, Enter to show the port
    // again, and L to leave.
    std::string out = dock("?x\rL");
    // Colour 11 after a line break opens the port display, so cutting there leaves the help, the
    // bad key and the echo of Enter.
    EXPECT_EQ(out.substr(0, out.find("\r\n" + esc(11))),
              kPrompt + "?\r\n" + esc(10) +
                  "\r\n1 - Take ore\r\n2 - Take organics\r\n3 - Take equipment\r\n"
                  "4 - Take credits\r\nT - Transfer ore, org, equ to port\r\n"
                  "L - Leave the port\r\nC - Put credits into port\r\n" +
                  kPrompt + "X\r\n" + esc(19) + "\r\n*** BAD COMMAND ***" + kPrompt + "\r\r\n");
    // Enter shows the port again, with the owner's credits; then L leaves.
    std::string tail = out.substr(out.find("\r\n" + esc(11)));
    EXPECT_NE(tail.find("Credits:     77\r\n" + kPrompt + "L\r\n"), std::string::npos)
        << test::visible(tail);
    // Leaving prints nothing after the echo of the key.
    EXPECT_EQ(tail.substr(tail.size() - 3), "L\r\n");
    EXPECT_EQ(test::loadPlayers(f.dir)[4].turns, 299);  // docking took the turn, the menu none
}

TEST_F(OwnerMenu, GoodsMoveBetweenShipAndPortWithinTheCaps) {
    port().ore = {29000, 3, 500, 'S'};
    port().organics = {8000, 20, 500, 'B'};
    port().equipment = {100, 16, 500, 'S'};
    me().holds = 6000;
    me().ore = 2000;
    // Key 2 takes 4000 organics, the room that 2000 ore leaves in 6000 holds, so key 1 finds no
    // free hold. T unloads all the organics but only 1000 ore, and key 3 then takes all 100
    // equipment.
    std::string out = dock("21T3L");
    const std::string done = esc(18) + "\r\n* * * * * DONE * * * * *\r\n";
    EXPECT_EQ(out, kPrompt + "2\r\n" + done + kPrompt + "1\r\n\r\nYou don't have any free holds!" +
                       kPrompt + "T\r\n" + done + kPrompt + "3\r\n" + done + kPrompt + "L\r\n");

    PlayerRecord ship = me();
    ship.turns = 299;
    ship.ore = 1000;  // 29000 + 2000 passed the port's 30000
    ship.organics = 0;
    ship.equipment = 100;
    EXPECT_EQ(test::loadPlayers(f.dir)[4], ship);
    PortRecord stored = port();
    stored.ore.qty = 30000;
    stored.organics.qty = 8000;  // 4000 taken, 4000 put back
    stored.equipment.qty = 0;
    EXPECT_EQ(test::loadPorts(f.dir)[2], stored);
}

// Key 4 brings the port's credits aboard and C puts the ship's into the port, in both cases the
// whole sum or nothing. 60000 + 5535 is exactly 65535 and passes; 60000 + 6000 is refused and both
// balances stay.
TEST(OwnerMenuCredits, CreditsMoveWholeUnlessTheyWouldPass65535) {
    struct Case {
        const char* key;
        uint16_t ship, port;
        uint16_t shipAfter, portAfter;
        bool refused;
    } const cases[] = {
        {"4", 1000, 6000, 7000, 0, false},     {"C", 1000, 6000, 0, 7000, false},
        {"4", 60000, 6000, 60000, 6000, true}, {"C", 6000, 60000, 6000, 60000, true},
        {"4", 60000, 5535, 65535, 0, false},
    };
    for (const Case& c : cases) {
        Universe u = Universe::basic();
        u.ports[2].owner = 4;
        u.ports[2].credits = c.port;
        u.players.push_back(makePlayer("Test Caller", "Ace", 56));
        u.players[4].credits = c.ship;
        // A new fixture for each row, so no balance carries over from the row before.
        DoorFixture f;
        u.save(f.dir);
        f.open();
        f.playAs(4);
        f.platform.line.hangUpWhenDrained = false;
        f.type(std::string(c.key) + "L");
        portCommand(*f.door);
        std::string out = f.takeOutput();
        const std::string answer = esc(15) + c.key + "\r\n";
        const std::string reply = c.refused ? esc(4) + "\r\nYou'll have to get rid of some first!"
                                            : esc(18) + "\r\n* * * * * DONE * * * * *\r\n";
        // Colour 7 opens the next prompt, so this match also proves that nothing else is printed
        // between the reply and that prompt.
        EXPECT_NE(out.find(answer + reply + esc(7)), std::string::npos) << c.key << " " << c.ship;
        EXPECT_EQ(test::loadPlayers(f.dir)[4].credits, c.shipAfter) << c.key << " " << c.ship;
        EXPECT_EQ(test::loadPorts(f.dir)[2].credits, c.portAfter) << c.key << " " << c.ship;
    }
}

}  // namespace
}  // namespace vex
