// The world turn: patrols and drones move along the warps, meet players' forces, drop fighters
// and attack strong ships.
#include "door/world/movers.h"

#include <optional>
#include <string>

#include "door/data/daily_flags.h"
#include "door/world/factions.h"
#include "door/world/news.h"

namespace vex {
namespace {

// Moves patrols and then drones through the sectors, one step each per turn. worldTurn hands their
// records to moverStep, which stores the move, lets hostile stationed forces fight the newcomer,
// and only if there are none may drop fighters and call moverAttack. In a mover's record, ore
// holds its owner, turns the sector it came from and equipment its kind. Movers share
// door.world.lastDestination, so the way one takes depends on the mover before it.
constexpr uint16_t kAttackerMinFighters = 100;
constexpr uint16_t kTargetMinFighters = 2500;

// The stationed forces of the sector have fought the mover: each kind that attacked keeps what
// is left of it.
void storeSurvivors(Door& door, uint16_t sector, const HostileForces& attacked,
                    const EncounterResult& fight) {
    RecordStore& r = door.records;
    std::optional<SectorRecord> s = r.readSector(sector);
    if (!s) return;
    // A kind that did not attack took no part in the fight, so the result says nothing about it;
    // storing it regardless could wipe out the mines of the mover's own owner.
    if (attacked.mines != 0) s->mines = fight.minesLeft;
    if (attacked.fighters != 0) s->fighters = fight.fightersLeft;
    r.write(sector, *s);
}

}  // namespace

uint16_t chooseWarp(const std::array<uint16_t, 3>& warps, uint16_t lastDestination,
                    uint16_t cameFrom) {
    // A slot naming no sector of the map (a damaged file's number above 200) is empty too.
    auto leads = [](uint16_t w) { return w != 0 && w <= kSectorCount; };
    for (uint16_t w : warps) {
        if (leads(w) && w != lastDestination && w != cameFrom) return w;
    }
    // The fallback looks at the third slot alone and may lead straight back: warps 5, 0, 9 with
    // last destination 5 and cameFrom 9 give 9, while warps 5, 0, 0 give 0 and the mover stays
    // put.
    return leads(warps[2]) ? warps[2] : 0;
}

HostileForces forcesAgainstMover(const SectorRecord& s, uint16_t moverOwner) {
    auto attacks = [moverOwner](uint16_t count, uint16_t owner) {
        return count != 0 && owner >= kFirstShip && owner != moverOwner;
    };
    HostileForces f;
    if (attacks(s.mines, s.minesOwner)) f.mines = s.mines;
    if (attacks(s.fighters, s.fightersOwner)) f.fighters = s.fighters;
    return f;
}

bool dropChance(const ClockReading& now) {
    // Only the low six bits of the XOR count: minute 10 with hundredths 5 or 69 leaves 15, so
    // fighters may drop.
    return ((now.minute ^ now.hundredths) & 63) == 15;
}

bool moverMayAttack(const PlayerRecord& ship, uint16_t sector, uint16_t attackerOwner) {
    return ship.sector == sector && ship.fighters >= kTargetMinFighters &&
           ship.ore != attackerOwner;
}

void moverAttack(Door& door, uint16_t attacker, PlayerRecord& a, uint16_t sector) {
    RecordStore& r = door.records;
    if (a.sector == 0 || a.fighters < kAttackerMinFighters) return;
    const std::string alias = a.alias.text();

    uint16_t victim = 0;
    PlayerRecord before;
    // The lowest-numbered ship that fits is taken, and the first unreadable record ends the search
    // without an attack. The counter is wider than a ship number so that it can pass 65535 instead
    // of wrapping to 0.
    for (uint32_t n = kFirstShip; victim == 0; ++n) {
        if (n > 0xFFFF) return;
        if (n == attacker) continue;
        const std::optional<PlayerRecord> ship = r.readPlayer(static_cast<uint16_t>(n));
        if (!ship) return;
        if (moverMayAttack(*ship, sector, a.ore) &&
            (door.flagsOf(static_cast<uint16_t>(n)) & kFlagBribe) == 0) {
            victim = static_cast<uint16_t>(n);
            // Kept from before the fight, since tellAttack works out the losses by comparing it
            // with the stored record.
            before = *ship;
        }
    }

    if (victim == door.caller.ownPlayer) {
        door.colour(12);
        door.print("\r\n" + alias + " is attacking you!\r\n");
    }
    const EncounterResult fight = encounter(door, 0, a.fighters, victim);
    if (fight.ok) tellAttack(door, victim, before, alias);
    std::optional<PlayerRecord> after = r.readPlayer(attacker);
    if (!after) return;
    // Only the fighters change in the freshly read record. It has to be on file before the mines
    // strike back, because encounter is given the attacker by number alone.
    after->fighters = fight.fightersLeft;
    if (!r.write(attacker, *after)) return;
    a = *after;
    // The victim's mines strike back at the attacker.
    if (fight.victimMines != 0) encounter(door, fight.victimMines, 0, attacker);
}

void moverStep(Door& door, uint16_t n, PlayerRecord mover) {
    RecordStore& r = door.records;
    if (n == 0 || mover.sector == 0) return;
    if (mover.equipment == kGuardDrone) {
        moverAttack(door, n, mover, mover.sector);
        reloadState(door);
        return;
    }

    const uint16_t from = mover.sector;
    const std::optional<SectorRecord> leaving = r.readSector(from);
    if (!leaving) return;
    const uint16_t to = chooseWarp(leaving->warps, door.world.lastDestination, mover.turns);
    if (to == 0) return;
    // Set before the fight, so that the next mover prefers another way even if this one is
    // destroyed here.
    door.world.lastDestination = to;
    mover.turns = from;
    mover.sector = to;
    if (!r.write(n, mover)) return;
    tellMove(door, n, mover, from, to);
    std::optional<SectorRecord> arrived = r.readSector(to);
    if (!arrived) return;

    const HostileForces hostile = forcesAgainstMover(*arrived, mover.ore);
    if (hostile.any()) {
        // A mover that has fought attacks nobody in this step.
        const EncounterResult fight = encounter(door, hostile.mines, hostile.fighters, n);
        storeSurvivors(door, to, hostile, fight);
        if (fight.ok) tellForcesFought(door, to, *arrived, hostile, fight, n);
        reloadState(door);
        return;
    }

    SectorRecord& s = *arrived;
    const uint16_t drop = door.world.dropSize;
    if (s.owner == 0 && s.fighters == 0 && s.mines == 0 &&
        dropChance(door.platform.clock().now()) && mover.fighters > drop) {
        // The mover pays before the sector receives: a failed write in between loses the dropped
        // fighters but never doubles them. The strict comparison above leaves the mover at least
        // one.
        mover.fighters = static_cast<uint16_t>(mover.fighters - drop);
        if (!r.write(n, mover)) return;
        s.fighters = drop;
        s.fightersOwner = mover.ore;
        if (!r.write(to, s)) return;
    }
    moverAttack(door, n, mover, to);
    reloadState(door);
}

bool worldTurn(Door& door) {
    RecordStore& r = door.records;
    // In the shared game drones bought on other nodes take their steps too.
    if (door.shared) listDrones(door);
    for (uint16_t slot : door.world.patrolSlots) {
        if (slot == 0) continue;
        // Read just before its step, so that whatever earlier movers did to this ship is already
        // in the record.
        if (auto patrol = r.readPlayer(slot)) moverStep(door, slot, *patrol);
    }
    for (uint16_t drone : door.world.droneList) {
        if (auto ship = r.readPlayer(drone)) moverStep(door, drone, *ship);
    }
    return reloadState(door);
}

}  // namespace vex
