// The sector view byte for byte, the storm view, the big-ship notice and the scan.
#include <gtest/gtest.h>

#include <memory>

#include "common/text.h"
#include "door/commands/commands.h"
#include "tests/support/ansi_literals.h"
#include "tests/support/door_fixture.h"

namespace vex {
namespace {

using test::DoorFixture;
using test::makePlayer;
using test::Universe;

// Index of the viewer in u.players. It holds only because the constructor pushes Ann first onto
// the four entries of Universe::basic(); another player pushed before her would shift this and the
// numbers used as owners below.
constexpr uint16_t kAnn = 4;

// Each test edits u, calls start() to save it and open a door on those files, then compares the
// output byte for byte. Edits to u after start() no longer reach the door, so later changes go
// through door.world, door.caller or door.here.
class SectorViewTest : public testing::Test {
  protected:
    std::unique_ptr<DoorFixture> fx;
    Universe u = Universe::basic();
    bool ansi = true;

    SectorViewTest() {
        u.players.push_back(makePlayer("Ann Real", "Ann", 55));  // 4, the viewer
        u.players.push_back(makePlayer("Bob Real", "Bob", 56));  // 5
        u.players.push_back(makePlayer("Dee Real", "Dee", 56));  // 6, cloaked
        u.players.push_back(makePlayer("Cy Real", "Cy", 90));    // 7
        u.players.push_back(makePlayer("", "Eve", 56));          // 8, a computer-run ship
        // 250 and 12000 differ in length on purpose: the list right-aligns fighters in five
        // columns, giving "  250" and "12000".
        u.players[5].fighters = 250;
        u.players[8].fighters = 12000;
        // Sector 56: Cy's, with port 2, a planet, fighters, nobody's mines and three ships.
        SectorRecord& s = u.sectors[56];
        s.planet = 5;
        // Cy owns the sector, its fighters and its port but sits in sector 90, so his name appears
        // in those lines and not among the other ships.
        s.owner = 7;
        s.fighters = 1234;
        s.fightersOwner = 7;
        s.mines = 45;
        // Owner 0 is what the view words as "nobody".
        s.minesOwner = 0;
        u.ports[2].ore.mode = 'B';
        u.ports[2].owner = 7;
    }
    // Replaces the previous fixture, so a Door& from an earlier call is dangling afterwards.
    Door& start(bool withAnsi = true) {
        ansi = withAnsi;
        fx = std::make_unique<DoorFixture>();
        u.save(fx->dir);
        // An empty file numbered for player 6 is what cloaks Dee: she is in sector 56 too, yet
        // view56() lists only Bob and Eve.
        fx->dir.write("PLYR006.C", "");
        fx->platform.line.hangUpWhenDrained = false;
        fx->open(ansi);
        fx->playAs(kAnn);
        // Drops what opening the door wrote, so that the next takeOutput() holds only the command
        // under test.
        fx->takeOutput();
        return *fx->door;
    }
    // Follows the mode of the last start(), which lets one expected text serve both ANSI and plain
    // output.
    std::string C(unsigned n) const { return ansi ? test::esc(n) : ""; }
    // The "[*]" appears only if the caller has been in 56, so a test must set beenHere first. In
    // "BSS*" the B comes from the ore mode set above and the star from the port having a player as
    // owner.
    std::string view56() const {
        return C(3) + "\r\nSector:  56 " + C(2) + "[*] " +   //
               C(15) + "\r\nOwned and operated by Cy" +      //
               C(10) + "\r\nPort: Port 2, BSS*" +            //
               C(5) + "\r\nPlanet: Jupiter" +                //
               C(14) + "\r\nFighters:  1234 belong to Cy" +  //
               C(12) + "\r\nMines:   45 belong to nobody" +  //
               C(9) + "\r\nWarps:  57  55  66" +             //
               C(4) + "\r\nOther ships:" +                   //
               C(2) + "\r\n   Bob:   250 fighters" +         //
               C(2) + "\r\n   Eve: 12000 fighters" + "\r\n";
    }
};

TEST_F(SectorViewTest, ShowsEverythingInTheSectorWithAndWithoutColours) {
    for (bool withAnsi : {true, false}) {
        SCOPED_TRACE(withAnsi ? "ANSI" : "plain");
        Door& door = start(withAnsi);
        door.caller.beenHere.set(56);
        EXPECT_TRUE(showSector(door, 56));
        EXPECT_EQ(fx->takeOutput(), view56());
    }
}

TEST_F(SectorViewTest, PortMarksAndPlanetLabels) {
    u.sectors[1].planet = 11;  // a faction outpost is shown as an asteroid
    u.sectors[59].planet = 10;
    struct Case {
        uint16_t sector;
        std::string lines;
    };
    // The fourth port mark is F for the Federation's port and a blank for port 3, which keeps its
    // column. Neither sector is set in beenHere, so no "[*]" is expected.
    const Case cases[] = {
        {1, test::esc(10) + "\r\nPort: Federation HQ, SSSF" + test::esc(13) +
                "\r\nAsteroid: Federation Outpost" + test::esc(9) + "\r\nWarps:   2 200  11"},
        {59, test::esc(10) + "\r\nPort: Port 3, SSS " + test::esc(5) + "\r\nPlanet: Cassia" +
                 test::esc(9) + "\r\nWarps:  60  58  69"},
    };
    Door& door = start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sector);
        EXPECT_TRUE(showSector(door, c.sector));
        EXPECT_EQ(fx->takeOutput(),
                  C(3) + "\r\nSector: " + putNumber3(c.sector) + " " + c.lines + "\r\n");
    }
}

// The storm replaces everything after the header and the visited mark, but the view still counts
// as successful.
TEST_F(SectorViewTest, AStormHidesTheSector) {
    Door& door = start();
    door.world.stormSectors[3] = 56;
    door.caller.beenHere.set(56);
    EXPECT_TRUE(showSector(door, 56));
    EXPECT_EQ(fx->takeOutput(),
              C(3) + "\r\nSector:  56 " + C(2) + "[*] " + C(20) + "*** ION STORM ***\r\n");
}

// The number is written before the failure shows, so the header stays on screen with no line break
// after it.
TEST_F(SectorViewTest, AnUnreadableSectorEndsTheView) {
    Door& door = start();
    EXPECT_FALSE(showSector(door, 201));
    EXPECT_EQ(fx->takeOutput(), C(3) + "\r\nSector: 201 ");
}

TEST_F(SectorViewTest, BigNoticeFromOneFighterOrMineOverTheLimit) {
    const std::string notice = C(14) +
                               "\r\nYou have grown big enough to protect yourself. As a result\r\n"
                               "The Federation will no longer allow you into their sectors.\r\n";
    struct Case {
        uint16_t fighters, mines;
        bool big;
    };
    // 5000 fighters with 100 mines is still allowed; one more of either is enough alone, even with
    // none of the other. The function returns true in all three cases.
    for (const Case& c : {Case{5000, 100, false}, Case{5001, 0, true}, Case{0, 101, true}}) {
        SCOPED_TRACE(c.fighters + c.mines);
        Door& door = start();
        door.here.ship.fighters = c.fighters;
        door.here.ship.mines = c.mines;
        EXPECT_TRUE(bigNotice(door));
        EXPECT_EQ(fx->takeOutput(), c.big ? notice : "");
    }
}

TEST_F(SectorViewTest, ScanShowsTheNeighboursBetweenRuleLines) {
    // The views follow the order of the warp slots: 56, then 54, with the 0 skipped.
    u.sectors[55].warps = {56, 0, 54};  // a slot without a warp shows nothing
    Door& door = start();
    door.caller.beenHere.set(56);
    door.caller.beenHere.set(55);
    // The rule carries a line break at both ends, so a blank line separates the last view from the
    // closing rule.
    const std::string rule = "\r\n" + C(1) + "[" + C(12) + std::string(40, '-') + C(1) + "]\r\n";
    EXPECT_EQ(scanCommand(door), After::Prompt);
    EXPECT_EQ(fx->takeOutput(), rule + view56() +                               //
                                    C(3) + "\r\nSector:  54 " +                 //
                                    C(9) + "\r\nWarps:  55  53  64" + "\r\n" +  //
                                    rule);
}

TEST_F(SectorViewTest, ScanStopsAtAViewThatFails) {
    // The unreadable 201 stands between two good sectors: 54 is shown, 56 is never reached, and
    // the closing rule is left out, though the command still returns to the prompt.
    u.sectors[55].warps = {54, 201, 56};
    Door& door = start();
    EXPECT_EQ(scanCommand(door), After::Prompt);
    const std::string rule = "\r\n" + C(1) + "[" + C(12) + std::string(40, '-') + C(1) + "]\r\n";
    EXPECT_EQ(fx->takeOutput(), rule + C(3) + "\r\nSector:  54 " + C(9) +
                                    "\r\nWarps:  55  53  64\r\n" + C(3) + "\r\nSector: 201 ");
}

}  // namespace
}  // namespace vex
