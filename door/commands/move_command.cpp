// The M command: one move along a warp, with the ion-storm penalty, the arrival fight and the
// toll.
#include "common/text.h"
#include "door/commands/commands.h"
#include "door/commands/question.h"
#include "door/commands/sector_ownership.h"
#include "door/world/combat.h"
#include "door/world/events.h"
#include "door/world/news.h"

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
    Surroundings& here = door.here;
    if (!useTurn(door)) {
        door.colour(20);
        door.print("You don't have any turns left!\r\n");
        return After::Prompt;
    }
    // The world's step before the turn may have destroyed the ship: it goes nowhere.
    if (here.ship.sector == 0) return After::LoopTop;
    door.colour(3);
    if (!door.print("Move to what sector? ")) door.endSession(exitcode::kMove);
    // The warps never change, and the ship is moved as it is once the answer is in.
    auto line = Question(door, exitcode::kMove).line();
    if (!line) door.endSession(exitcode::kMove);
    const uint16_t destination = parseNumber(*line);
    if (!isWarp(here.sector, destination)) {
        door.colour(20);
        if (!door.print("You can't get there from here!\r\n")) door.endSession(exitcode::kMove);
        return After::LoopTop;
    }

    const uint16_t from = door.caller.currentSector;
    here.ship.sector = destination;
    if (inIonStorm(door, destination)) here.ship.turns /= 2;
    if (!saveShip(door) || !reloadState(door)) door.endSession(exitcode::kMove);
    tellMove(door, door.caller.ownPlayer, here.ship, from, destination);

    const HostileForces hostile = hostileForces(door);
    if (!hostile.any()) {
        payToll(door);
        return After::LoopTop;
    }
    const SectorRecord before = here.sector;
    const EncounterResult fought =
        encounter(door, hostile.mines, hostile.fighters, door.caller.ownPlayer);
    // Only the forces that took part are left with what remains of them; owners stay. The sector
    // is read again: the ship's destruction takes from it what the ship owned there.
    std::optional<SectorRecord> sector = door.records.readSector(door.caller.currentSector);
    if (!sector) door.endSession(exitcode::kMove);
    if (hostile.mines != 0) sector->mines = fought.minesLeft;
    if (hostile.fighters != 0) sector->fighters = fought.fightersLeft;
    if (!door.records.write(door.caller.currentSector, *sector)) door.endSession(exitcode::kMove);
    if (fought.ok)
        tellForcesFought(door, door.caller.currentSector, before, hostile, fought,
                         door.caller.ownPlayer);
    return After::LoopTop;
}

}  // namespace vex
