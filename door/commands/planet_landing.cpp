// The L command: landing on the sector's planet, fighting one's way onto it, and conquering it.
#include <string>

#include "door/commands/planets.h"
#include "door/commands/question.h"
#include "door/world/combat.h"
#include "door/world/news.h"
#include "door/world/ranking.h"

namespace vex {

After landCommand(Door& door) {
    const uint16_t number = door.caller.currentPlanet;
    if (number == 0) {
        door.colour(20);
        door.print("\r\nThere is no planet in this sector!");
        return After::LoopTop;
    }
    RecordStore& r = door.records;
    if (!r.readPlanet(number)) return After::LoopTop;
    if (!useTurn(door)) {
        door.colour(20);
        door.print("\r\nYou don't have any turns left!");
        return After::Prompt;
    }
    // The world's step before the turn may have destroyed the ship.
    if (door.here.ship.sector == 0) return After::LoopTop;

    // The planet as the turn left it (a world turn reloads it).
    const PlanetRecord& landing = door.here.planet;
    const uint16_t me = door.caller.ownPlayer;
    if (landing.owner == me || landing.owner == kNobody) return planetMenu(door);
    if (number >= kFirstAsteroid && dominantPlayerNow(door) == me) {
        door.colour(14);
        door.print("\r\nYou can only invade planets now due to your size!");
        return After::Prompt;
    }
    door.colour(12);
    if (!door.print("\r\nYou don't own this planet. Fight your way on? ")) return After::LoopTop;
    // The fight is against the planet's defences as they are once the answer is in, and only
    // while it still belongs to the one it belonged to when asked.
    Question q(door);
    q.subject(
        [&door, number, owner = landing.owner] {
            return door.caller.currentPlanet == number && door.here.planet.owner == owner;
        },
        "The planet has changed hands.");
    auto key = q.key();
    if (!key || *key != 'Y' || q.verdict() == Verdict::Void) return After::LoopTop;

    PlanetRecord planet = door.here.planet;
    const PlanetRecord before = planet;
    if (!door.appendLog("Made an attacked on ", planet.name.text())) return After::LoopTop;
    EncounterResult fight = encounter(door, planet.mines, planet.fighters, me);
    if (!fight.ok) return After::LoopTop;
    planet.mines = fight.minesLeft;
    planet.fighters = fight.fightersLeft;
    // Defences left standing mean the invasion failed: the planet keeps what it had stored.
    if (planet.mines != 0 || planet.fighters != 0) {
        tellInvasion(door, before, false);
        return After::LoopTop;
    }

    planet.owner = me;
    planet.ore = planet.organics = planet.equipment = planet.credits = 0;
    if (!r.write(number, planet)) return After::LoopTop;
    tellInvasion(door, before, true);
    if (!door.appendLog("Conquered the planet ", planet.name.text())) return After::LoopTop;
    winCheck(door);
    if (door.world.winCount == 10) tellVictory(door, door.world.dominantPlayer);
    return planetMenu(door);
}

}  // namespace vex
