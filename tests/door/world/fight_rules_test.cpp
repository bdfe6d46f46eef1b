// The fight arithmetic unit by unit and the rule of which stationed forces attack a ship.
#include "door/world/fight_rules.h"

#include <gtest/gtest.h>

namespace vex {
namespace {

// Checks combat against a ship as plain arithmetic, with no files or door. One function picks
// which of a sector's stationed forces attack, and the other spends them unit by unit, mines
// before fighters, until the units run out or the ship is destroyed. Both tests are tables whose
// rows sit on the limits where a rule changes, and each row's text names it when a check fails.
struct FightCase {
    const char* what;
    uint16_t mines, fighters, victimFighters, victimHolds;
    bool destroyed;
    uint16_t fightersAfter, holdsAfter, minesLeft, fightersLeft;
    bool fightersStruck;
};

TEST(FightRules, UnitByUnit) {
    // A mine takes up to 28 fighters; if it finds fewer than 28 it takes 11 holds as well. A
    // fighter takes one fighter or, when none are left, 3 holds. A ship that can't give the full
    // number of holds is destroyed and keeps the rest: with 4 fighters and 10 holds, four blows
    // are absorbed, three more leave 1 hold, and the eighth destroys it, leaving 2 attackers
    // unused.
    const FightCase cases[] = {
        {"a mine against 28 fighters takes them all, no holds", 1, 0, 28, 5,  //
         false, 0, 5, 0, 0, false},
        {"a mine against 27 fighters takes them and 11 holds", 1, 0, 27, 20,  //
         false, 0, 9, 0, 0, false},
        {"a mine against no fighters and exactly 11 holds", 1, 0, 0, 11,  //
         false, 0, 0, 0, 0, false},
        {"a second mine finds no holds left", 2, 0, 0, 11,  //
         true, 0, 0, 0, 0, false},
        {"two mines against 56 fighters", 2, 0, 56, 1,  //
         false, 0, 1, 0, 0, false},
        {"the eighth of ten fighters destroys the ship", 0, 10, 4, 10,  //
         true, 0, 1, 0, 2, true},
        {"a fighter against exactly 3 holds", 0, 1, 0, 3,  //
         false, 0, 0, 0, 0, true},
        {"mines clear the fighters, fighters finish the holds", 2, 4, 56, 6,  //
         true, 0, 0, 0, 1, true},
        {"a ship destroyed by mines is never reached by the fighters", 3, 5, 0, 11,  //
         true, 0, 0, 1, 5, false},
        {"fighters only absorb blows", 0, 65535, 65535, 0,  //
         false, 0, 0, 0, 0, true},
        {"no units, no change", 0, 0, 7, 8,  //
         false, 7, 8, 0, 0, false},
    };
    for (const FightCase& c : cases) {
        SCOPED_TRACE(c.what);
        FightOutcome out = fight(c.mines, c.fighters, c.victimFighters, c.victimHolds);
        EXPECT_EQ(out.destroyed, c.destroyed);
        EXPECT_EQ(out.fighters, c.fightersAfter);
        EXPECT_EQ(out.holds, c.holdsAfter);
        EXPECT_EQ(out.minesLeft, c.minesLeft);
        EXPECT_EQ(out.fightersLeft, c.fightersLeft);
        // True only if the stationed fighters got to strike, so it stays false when the mines
        // alone decide the fight.
        EXPECT_EQ(out.fightersStruck, c.fightersStruck);
    }
}

struct HostileCase {
    const char* what;
    uint16_t fighters, fightersOwner, mines, minesOwner;
    uint16_t shipFighters, shipMines;
    uint16_t attackingMines, attackingFighters;
};

TEST(FightRules, WhichStationedForcesAttack) {
    constexpr uint16_t me = 7;
    // Mines and fighters are judged separately by their own owners. Only the Federation looks at
    // the ship's size, and more than 5000 fighters or more than 100 mines is enough on its own to
    // be attacked.
    const HostileCase cases[] = {
        {"own forces never", 300, me, 40, me, 10, 1, 0, 0},
        {"Federation spares 5000 fighters and 100 mines", 300, 1, 40, 1, 5000, 100, 0, 0},
        {"Federation attacks 5001 fighters", 300, 1, 40, 1, 5001, 0, 40, 300},
        {"Federation attacks 101 mines", 300, 1, 40, 1, 0, 101, 40, 300},
        {"nobody's mines attack a small ship", 0, 0, 3, 0, 10, 1, 3, 0},
        {"the other factions attack a small ship", 20, 2, 5, 3, 10, 1, 5, 20},
        {"Federation fighters spare, another player's mines attack", 300, 1, 40, 9, 10, 1, 40, 0},
        {"own mines stay, another player's fighters attack", 25, 9, 40, me, 10, 1, 0, 25},
        {"an empty field attacks with nothing", 0, 9, 0, 9, 10, 1, 0, 0},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.what);
        SectorRecord s;
        s.fighters = c.fighters;
        s.fightersOwner = c.fightersOwner;
        s.mines = c.mines;
        s.minesOwner = c.minesOwner;
        s.owner = me;  // the sector's owner plays no part
        PlayerRecord ship;
        ship.fighters = c.shipFighters;
        ship.mines = c.shipMines;
        HostileForces h = attackingForces(s, me, isBigShip(ship));
        EXPECT_EQ(h.mines, c.attackingMines);
        EXPECT_EQ(h.fighters, c.attackingFighters);
    }
}

}  // namespace
}  // namespace vex
