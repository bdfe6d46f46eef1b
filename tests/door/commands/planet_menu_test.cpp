// The planet menu: transfers between ship and planet, the claim, its keys, and the planet display.
#include <gtest/gtest.h>

#include "common/file_names.h"
#include "door/commands/planets.h"
#include "tests/support/ansi_literals.h"
#include "tests/support/caller_test.h"
#include "tests/support/door_fixture.h"

namespace vex {
namespace {

using test::DoorFixture;
using test::esc;
using test::makePlayer;
using test::Universe;

const std::string kDone = esc(18) + "\r\n* * * * * DONE * * * * *\r\n";
// The prompt ends with a colour code, so the echo of the key comes straight after it. The tests
// join the two without anything between.
const std::string kPrompt = esc(7) + "\r\nPlanet command? (?=Help): " + esc(15);

// Both amounts are added, the receiving side gets the sum up to its limit and the giving side
// keeps the rest: 24900 + 300 = 25200 splits into 25000 and 200. The sum itself may not pass
// 65535, whatever the limit: 30000 + 40000 is refused even though 25000 and 45000 would each fit.
TEST(PlanetTransferRule, FillsTheReceivingSideUpToItsLimit) {
    struct Case {
        uint16_t destination, source;
        uint32_t limit;
        std::optional<Transfer> expected;
    } const cases[] = {
        {24900, 300, 25000, Transfer{25000, 200}},  // "4" a hundred short of 25000
        {100, 50, 500, Transfer{150, 0}},
        {0, 0, 500, Transfer{0, 0}},
        {600, 0, 500, Transfer{500, 100}},  // a surplus above the limit goes the other way
        {60000, 5535, 65535, Transfer{65535, 0}},
        {60000, 6000, 65535, std::nullopt},  // together past 65535: refused
        {30000, 40000, 25000, std::nullopt},
    };
    for (const Case& c : cases) {
        auto got = planetTransfer(c.destination, c.source, c.limit);
        // This stops the test on a mismatch, because the lines below read both values and one of
        // them would be empty.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.destination << " " << c.source;
        if (!got) continue;
        EXPECT_EQ(got->destination, c.expected->destination) << c.destination << " " << c.source;
        EXPECT_EQ(got->source, c.expected->source) << c.destination << " " << c.source;
    }
}

TEST(PlanetDisplay, ShowsLabelTableAndWideValuesInFull) {
    Universe u = Universe::basic();
    PlanetRecord& earth = u.planets[3];
    earth.ore = 120;
    earth.oreDaily = 12;
    earth.organicsDaily = 10;
    earth.equipment = 5000;
    earth.equipmentDaily = 500;
    // Five digits are wider than the Qty heading and must be printed whole. The credits have no
    // daily field in the expected table, just a fixed 5%.
    earth.fighters = 25000;
    earth.mines = 500;
    earth.minesDaily = 100;
    earth.credits = 65535;
    // Thirteen records are numbers 0 to 12, so 13 is one past the end. Showing it has to print the
    // colour code and nothing more.
    u.planets.resize(13);  // the last one, 13, is gone
    DoorFixture f;
    u.save(f.dir);
    f.open();
    f.platform.line.hangUpWhenDrained = false;

    showPlanet(*f.door, 3);
    EXPECT_EQ(f.takeOutput(), esc(2) + "\r\nPlanet: Earth\r\n\r\n" + esc(9) +
                                  "Product   Qty    Daily\r\n" + esc(1) +
                                  "=======   ====   =====\r\n" + esc(12) +
                                  "Ore        120      12\r\n"
                                  "Org          0      10\r\n"
                                  "Equ       5000     500\r\n"
                                  "Fighters  25000       0\r\n"
                                  "Mines      500     100\r\n"
                                  "Credits  65535      5%\r\n");
    showPlanet(*f.door, 12);
    std::string asteroid = f.takeOutput();
    const std::string label = esc(2) + "\r\nAsteroid: Venusian Outpost\r\n\r\n";
    EXPECT_EQ(asteroid.substr(0, label.size()), label);
    showPlanet(*f.door, 13);
    EXPECT_EQ(f.takeOutput(), esc(2));
}

// The ship is record 4 and starts in the sector of planet 1, so each landing here leads to
// Mercury.
class PlanetMenu : public test::CallerTest {
  protected:
    void SetUp() override {
        u.players.push_back(makePlayer("Test Caller", "Ace", 15));  // Mercury's sector
    }
    PlayerRecord& me() { return u.players[4]; }
    PlanetRecord& mercury() { return u.planets[1]; }
    // Lands with the keys typed; returns what followed the first planet display.
    std::string land(std::string_view keys) {
        return runFrom(landCommand, keys, kPrompt, After::LoopTop);
    }

    // Another name for the fixture of the base class, not a second one, so both names reach the
    // same door and directory.
    DoorFixture& f = fx;
};

TEST_F(PlanetMenu, LandingOnAnUnownedPlanetOpensTheMenuAndBangClaimsIt) {
    std::string out = land("!L");
    // The claim does not show the planet again; the next prompt follows the DONE line directly.
    EXPECT_EQ(out, kPrompt + "!\r\n" + kDone + kPrompt + "L\r\n");
    PlanetRecord claimed = mercury();
    claimed.owner = 4;
    EXPECT_EQ(test::loadPlanets(f.dir)[1], claimed);
    // A claim without a fight is logged with the same words as a conquest.
    EXPECT_EQ(f.dir.read(kLogFile), "\r\n03-05 09:07 Conquered the planet Mercury");
    // The one turn was paid for the landing. Claiming costs none.
    EXPECT_EQ(test::loadPlayers(f.dir)[4].turns, 299);
}

TEST_F(PlanetMenu, HelpBadKeyAndEnterShowingThePlanetAgain) {
    mercury().owner = 4;
    std::string out = land("?Z\rL");
    const std::string help =
        esc(10) +
        "\r\n1 - Take ore\r\n2 - Take organics\r\n3 - Take equipment\r\n4 - Take fighters\r\n"
        "5 - Take mines\r\n6 - Take credits\r\nT - Transfer ore, org & equ to planet\r\n"
        "C - Transfer credits to planet\r\nF - Transfer fighters to planet\r\n"
        "M - Transfer mines to planet\r\nL - Leave the planet\r\n! - Claim the planet\r\n";
    // Enter is echoed as a carriage return before the usual line end, which gives the three
    // characters searched for here. Their first occurrence divides the replies to ? and Z from the
    // planet shown again.
    const std::string shown = out.substr(out.find("\r\r\n") + 3);
    EXPECT_EQ(out.substr(0, out.find("\r\r\n") + 3), kPrompt + "?\r\n" + help + kPrompt + "Z\r\n" +
                                                         esc(19) + "\r\n*** BAD COMMAND ***" +
                                                         kPrompt + "\r\r\n");
    EXPECT_EQ(shown.substr(0, 24), esc(2) + "\r\nPlanet: Mercury");
    // The 3 stands for the L and its line end, so this compares exactly the final prompt and its
    // answer.
    EXPECT_EQ(shown.substr(shown.size() - kPrompt.size() - 3), kPrompt + "L\r\n");
}

// Member pointers let one loop test every key: each row names the field of the ship and of the
// planet that the key should move. The limits show in the results: 25000 fighters, 500 mines and
// 5000 ore on a planet, and the ship's holds for goods taken aboard.
TEST(PlanetMenuKeys, EachKeyMovesWhatItNames) {
    struct Case {
        const char* key;
        uint16_t PlayerRecord::*shipField;
        uint16_t PlanetRecord::*planetField;
        uint16_t holds, shipBefore, planetBefore, shipAfter, planetAfter;
        // A refusal means that nothing moves: 60000 + 6000 passes 65535, so both sides keep their
        // amounts. Finding no room is different: in the last row the 10 holds are full, nothing
        // changes, and the answer is still DONE.
        bool refused;
    } const cases[] = {
        {"4", &PlayerRecord::fighters, &PlanetRecord::fighters, 10, 24900, 300, 25000, 200, false},
        {"5", &PlayerRecord::mines, &PlanetRecord::mines, 10, 450, 100, 500, 50, false},
        {"6", &PlayerRecord::credits, &PlanetRecord::credits, 10, 1000, 6000, 7000, 0, false},
        {"6", &PlayerRecord::credits, &PlanetRecord::credits, 10, 60000, 6000, 60000, 6000, true},
        {"C", &PlayerRecord::credits, &PlanetRecord::credits, 10, 1000, 500, 0, 1500, false},
        {"F", &PlayerRecord::fighters, &PlanetRecord::fighters, 10, 10, 24995, 5, 25000, false},
        {"M", &PlayerRecord::mines, &PlanetRecord::mines, 10, 0, 600, 100, 500, false},
        {"T", &PlayerRecord::ore, &PlanetRecord::ore, 1000, 800, 4500, 300, 5000, false},
        {"T", &PlayerRecord::organics, &PlanetRecord::organics, 1000, 800, 100, 0, 900, false},
        {"1", &PlayerRecord::ore, &PlanetRecord::ore, 100, 30, 500, 100, 430, false},
        {"2", &PlayerRecord::organics, &PlanetRecord::organics, 100, 0, 40, 40, 0, false},
        {"3", &PlayerRecord::equipment, &PlanetRecord::equipment, 10, 10, 500, 10, 500, false},
    };
    for (const Case& c : cases) {
        // Each row gets a new universe and directory, so amounts moved by one key cannot reach the
        // next.
        Universe u = Universe::basic();
        u.players.push_back(makePlayer("Test Caller", "Ace", 15));
        PlayerRecord& ship = u.players[4];
        PlanetRecord& planet = u.planets[1];
        planet.owner = 4;
        ship.holds = c.holds;
        ship.*c.shipField = c.shipBefore;
        planet.*c.planetField = c.planetBefore;
        DoorFixture f;
        u.save(f.dir);
        f.open();
        f.playAs(4);
        f.platform.line.hangUpWhenDrained = false;
        f.type(std::string(c.key) + "L");
        EXPECT_EQ(landCommand(*f.door), After::LoopTop);
        std::string out = f.takeOutput();
        const std::string reply =
            c.refused ? esc(4) + "\r\nYou'll have to get rid of some first!" : kDone;
        // The reply is checked together with the prompts on both sides, so no other text may come
        // between the key and the next question.
        EXPECT_NE(out.find(kPrompt + c.key + "\r\n" + reply + kPrompt + "L\r\n"), std::string::npos)
            << c.key << " " << c.shipBefore << "\n"
            << test::visible(out);
        // The setup records are turned into the expected ones, and whole records are compared. A
        // key that also moved a second field would fail here, and the turn for landing is spent
        // even if the transfer is refused.
        ship.turns = 299;
        ship.*c.shipField = c.shipAfter;
        planet.*c.planetField = c.planetAfter;
        EXPECT_EQ(test::loadPlayers(f.dir)[4], ship) << c.key << " " << c.shipBefore;
        EXPECT_EQ(test::loadPlanets(f.dir)[1], planet) << c.key << " " << c.shipBefore;
    }
}

}  // namespace
}  // namespace vex
