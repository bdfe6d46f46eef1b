// Fights against one ship, the forces that greet an arriving ship, and what a destroyed ship
// leaves behind.
#include "door/world/combat.h"

#include "common/text.h"
#include "door/world/fight_rules.h"

namespace vex {

EncounterResult encounter(Door& door, uint16_t mines, uint16_t fighters, uint16_t victim) {
    RecordStore& r = door.records;
    const bool victimIsCaller = victim == door.caller.ownPlayer;
    EncounterResult result{false, mines, fighters, 0};

    if (victimIsCaller) {
        door.colour(12);
        door.print("\r\nYOU'RE UNDER ATTACK!");
    }
    if (victim >= kFederation && victim <= kMartians) return result;
    if (!r.readPlayer(victim)) return result;
    if (r.player.sector == 0) return result;
    if (r.player.sector != door.caller.currentSector) {
        door.colour(20);
        door.print("\r\nThere's a battle in sector " + putNumber3(r.player.sector));
        door.colour(4);
    }
    const std::string alias = r.player.alias.text();
    if (!door.appendLog(alias, " was attacked!")) return result;

    const uint16_t victimMines = r.player.mines;
    const FightOutcome out = fight(mines, fighters, r.player.fighters, r.player.holds);
    if (victimIsCaller && mines > 0) door.print("\r\nMines are exploding all around you!");
    if (victimIsCaller && out.fightersStruck) door.print("\r\nYou're being attacked by fighters!");

    if (!out.destroyed) {
        r.player.fighters = out.fighters;
        r.player.holds = out.holds;
        r.writePlayer(victim);
        return {true, 0, 0, victimMines};
    }

    result.minesLeft = out.minesLeft;
    result.fightersLeft = out.fightersLeft;
    result.victimMines = victimMines;
    door.appendLog(alias, " was destroyed!");
    // The release walks the planet file through the planet buffer; the caller keeps its planet.
    const PlanetRecord callersPlanet = r.planet;
    releaseHoldings(door, victim);
    r.planet = callersPlanet;
    // The record as it was before the fight, out of play: the losses of the fight are not kept.
    if (!r.readPlayer(victim)) return result;
    r.player.sector = 0;
    if (!r.readSector(door.caller.currentSector)) return result;
    r.writePlayer(victim);
    result.ok = true;
    return result;
}

HostileForces hostileForces(Door& door) {
    const PlayerRecord& ship = door.records.player;
    return attackingForces(door.records.sector, door.caller.ownPlayer, isBigShip(ship));
}

void releaseHoldings(Door& door, uint16_t player) {
    RecordStore& r = door.records;
    if (player != door.caller.ownPlayer && r.readPlayer(player))
        door.print("\r\n" + r.player.alias.text() + " was destroyed!");

    // Each walk ends with its file, or after record 65535 of a file damaged to that length.
    for (uint16_t s = 1; s != 0 && r.readSector(s); ++s) {
        SectorRecord& sec = r.sector;
        bool changed = false;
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
        if (changed && !r.writeSector(s)) return;
    }
    for (uint16_t p = 1; p != 0 && r.readPlanet(p); ++p) {
        PlanetRecord& pl = r.planet;
        if (pl.owner != player) continue;
        pl.owner = 0;
        pl.ore = 0;
        pl.organics = 0;
        pl.equipment = 0;
        pl.fighters = 0;
        pl.mines = 0;
        pl.credits = 0;
        if (!r.writePlanet(p)) return;
    }
    for (uint16_t p = 1; p != 0 && r.readPort(p); ++p) {
        if (r.port.owner != player) continue;
        r.port.owner = 0;
        if (!r.writePort(p)) return;
    }
}

}  // namespace vex
