// Fights against one ship, the forces that greet an arriving ship, and what a destroyed ship
// leaves behind.
#include "door/world/combat.h"

#include <optional>

#include "common/text.h"
#include "door/world/fight_rules.h"

namespace vex {

// Runs the fight between attacking forces and one ship, and clears up after a ship that loses. The
// victim's record is read, the losses are worked out in memory by fight, and the outcome is then
// stored: a survivor keeps its reduced fighters and holds, while a destroyed ship gives up its
// possessions through releaseHoldings and then its sector. A victim that is a faction number, is
// out of play or cannot be read or logged leaves the forces unspent, with ok false. hostileForces
// picks out the current sector's forces that would attack the caller.
EncounterResult encounter(Door& door, uint16_t mines, uint16_t fighters, uint16_t victim) {
    RecordStore& r = door.records;
    const bool victimIsCaller = victim == door.caller.ownPlayer;
    EncounterResult result{false, mines, fighters, 0};

    if (victimIsCaller) {
        door.colour(12);
        door.print("\r\nYOU'RE UNDER ATTACK!");
    }
    if (victim >= kFederation && victim <= kMartians) return result;
    std::optional<PlayerRecord> ship = r.readPlayer(victim);
    if (!ship || ship->sector == 0) return result;
    if (ship->sector != door.caller.currentSector) {
        door.colour(20);
        door.print("\r\nThere's a battle in sector " + putNumber3(ship->sector));
        door.colour(4);
    }
    const std::string alias = ship->alias.text();
    if (!door.appendLog(alias, " was attacked!")) return result;

    const uint16_t victimMines = ship->mines;
    // Mines strike first, then fighters. With 3 mines and 10 fighters against 60 fighters and 20
    // holds, two mines leave 4 fighters, the third takes those and 11 holds, three fighters take
    // the last 9 holds and a fourth destroys the ship, so 6 fighters are left.
    const FightOutcome out = fight(mines, fighters, ship->fighters, ship->holds);
    if (victimIsCaller && mines > 0) door.print("\r\nMines are exploding all around you!");
    if (victimIsCaller && out.fightersStruck) door.print("\r\nYou're being attacked by fighters!");

    if (!out.destroyed) {
        ship->fighters = out.fighters;
        ship->holds = out.holds;
        r.write(victim, *ship);
        // A fight ends early only when the ship is destroyed, so a survivor has used up every
        // attacking mine and fighter.
        return {true, 0, 0, victimMines};
    }

    result.minesLeft = out.minesLeft;
    result.fightersLeft = out.fightersLeft;
    result.victimMines = victimMines;
    door.appendLog(alias, " was destroyed!");
    releaseHoldings(door, victim);
    // The record as it was before the fight, out of play: the losses of the fight are not kept.
    std::optional<PlayerRecord> lost = r.readPlayer(victim);
    if (!lost) return result;
    lost->sector = 0;
    r.write(victim, *lost);
    result.ok = true;
    return result;
}

HostileForces hostileForces(Door& door) {
    const Surroundings& here = door.here;
    return attackingForces(here.sector, door.caller.ownPlayer, isBigShip(here.ship));
}

// Leaves the ship's own record alone; encounter takes that out of play. The first failed write
// ends the whole release, so later sectors, planets and ports stay in the player's name.
void releaseHoldings(Door& door, uint16_t player) {
    RecordStore& r = door.records;
    if (player != door.caller.ownPlayer) {
        if (auto ship = r.readPlayer(player))
            door.print("\r\n" + ship->alias.text() + " was destroyed!");
    }

    // Each walk ends with its file, or after record 65535 of a file damaged to that length.
    std::optional<SectorRecord> sector;
    for (uint16_t s = 1; s != 0 && (sector = r.readSector(s)); ++s) {
        SectorRecord& sec = *sector;
        bool changed = false;
        // Fighters, mines and the sector itself can have three different owners, so each is tested
        // alone and the others' forces stay.
        if (sec.fightersOwner == player) {
            sec.fighters = 0;
            sec.fightersOwner = 0;
            changed = true;
        }
        if (sec.minesOwner == player) {
            sec.mines = 0;
            sec.minesOwner = 0;
            changed = true;
        }
        if (sec.owner == player) {
            sec.owner = 0;
            changed = true;
        }
        if (changed && !r.write(s, sec)) return;
    }
    std::optional<PlanetRecord> planet;
    for (uint16_t p = 1; p != 0 && (planet = r.readPlanet(p)); ++p) {
        PlanetRecord& pl = *planet;
        if (pl.owner != player) continue;
        pl.owner = 0;
        pl.ore = 0;
        pl.organics = 0;
        pl.equipment = 0;
        pl.fighters = 0;
        pl.mines = 0;
        pl.credits = 0;
        if (!r.write(p, pl)) return;
    }
    std::optional<PortRecord> port;
    for (uint16_t p = 1; p != 0 && (port = r.readPort(p)); ++p) {
        if (port->owner != player) continue;
        // Unlike a planet, which is emptied, a port loses nothing but its owner.
        port->owner = 0;
        if (!r.write(p, *port)) return;
    }
}

}  // namespace vex
