// The M command: one move along a warp, with the ion-storm penalty, the arrival fight and the
// toll.
#include "common/text.h"
#include "door/commands/commands.h"
#include "door/commands/sector_ownership.h"
#include "door/world/combat.h"
#include "door/world/events.h"

namespace vex {
namespace {

bool isWarp(const SectorRecord& sector, uint16_t destination) {
    // A slot holding no sector of the map (0, or a damaged value above 200) is no warp.
    if (destination == 0 || destination > kSectorCount) return false;
    for (uint16_t w : sector.warps)
        if (w == destination) return true;
    return false;
}

}  // namespace

After moveCommand(Door& door) {
    RecordStore& r = door.records;
    if (!useTurn(door)) {
        door.colour(20);
        door.print("You don't have any turns left!\r\n");
        return After::Prompt;
    }
    // The world's step before the turn may have destroyed the ship: it goes nowhere.
    if (r.player.sector == 0) return After::LoopTop;
    door.colour(3);
    if (!door.print("Move to what sector? ")) door.endSession(exitcode::kMove);
    auto line = door.term().readLine();
    if (!line) door.endSession(exitcode::kMove);
    const uint16_t destination = parseNumber(*line);
    if (!isWarp(r.sector, destination)) {
        door.colour(20);
        if (!door.print("You can't get there from here!\r\n")) door.endSession(exitcode::kMove);
        return After::LoopTop;
    }

    r.player.sector = destination;
    if (inIonStorm(door, destination)) r.player.turns /= 2;
    if (!r.writePlayer(door.caller.ownPlayer) || !reloadState(door))
        door.endSession(exitcode::kMove);

    const HostileForces hostile = hostileForces(door);
    if (!hostile.any()) {
        payToll(door);
        return After::LoopTop;
    }
    const EncounterResult fought =
        encounter(door, hostile.mines, hostile.fighters, door.caller.ownPlayer);
    // Only the forces that took part are left with what remains of them; owners stay.
    if (hostile.mines != 0) r.sector.mines = fought.minesLeft;
    if (hostile.fighters != 0) r.sector.fighters = fought.fightersLeft;
    if (!r.writeSector(door.caller.currentSector)) door.endSession(exitcode::kMove);
    return After::LoopTop;
}

}  // namespace vex
