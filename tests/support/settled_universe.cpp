// A hand-made universe as the game leaves it after its first start-up of a day.
#include "tests/support/settled_universe.h"

namespace vex::test {

Universe settledUniverse(uint16_t today) {
    Universe u = Universe::basic();
    u.players[1].lastPlayed = today;
    const char* aliases[] = {"A Federation Patrol", "A Venusian Patrol", "A Martian Patrol"};
    const uint16_t homePlanets[] = {3, 2, 4};
    for (uint16_t faction = 1; faction <= 3; ++faction) {
        PlayerRecord p =
            makePlayer("", aliases[faction - 1], u.planets[homePlanets[faction - 1]].sector);
        p.fighters = 750;
        p.mines = 20;
        p.holds = 0;
        p.turns = 0;
        p.credits = 0;
        p.ore = faction;
        u.players.push_back(p);
    }
    return u;
}

}  // namespace vex::test
