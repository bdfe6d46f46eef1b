// The arithmetic of a fight and of the arrival rule, as plain functions of values.
#include "door/world/fight_rules.h"

namespace vex {
namespace {

constexpr uint16_t kFightersPerMine = 28;
constexpr uint16_t kHoldsPerMine = 11;
constexpr uint16_t kHoldsPerFighter = 3;

// Takes holds from the ship; false when it has fewer than the blow, which destroys it.
bool takeHolds(FightOutcome& out, uint16_t blow) {
    if (out.holds < blow) {
        out.destroyed = true;
        return false;
    }
    out.holds = static_cast<uint16_t>(out.holds - blow);
    return true;
}

}  // namespace

FightOutcome fight(uint16_t mines, uint16_t fighters, uint16_t victimFighters,
                   uint16_t victimHolds) {
    FightOutcome out;
    out.fighters = victimFighters;
    out.holds = victimHolds;
    out.minesLeft = mines;
    out.fightersLeft = fighters;
    while (out.minesLeft > 0) {
        --out.minesLeft;
        if (out.fighters >= kFightersPerMine) {
            out.fighters = static_cast<uint16_t>(out.fighters - kFightersPerMine);
            continue;
        }
        out.fighters = 0;
        if (!takeHolds(out, kHoldsPerMine)) return out;
    }
    out.fightersStruck = fighters > 0;
    while (out.fightersLeft > 0) {
        --out.fightersLeft;
        if (out.fighters > 0) {
            --out.fighters;
            continue;
        }
        if (!takeHolds(out, kHoldsPerFighter)) return out;
    }
    return out;
}

HostileForces attackingForces(const SectorRecord& sector, uint16_t player, bool bigShip) {
    auto attacking = [&](uint16_t count, uint16_t owner) -> uint16_t {
        if (count == 0 || owner == player) return 0;
        if (owner == kFederation && !bigShip) return 0;
        return count;
    };
    return {attacking(sector.mines, sector.minesOwner),
            attacking(sector.fighters, sector.fightersOwner)};
}

}  // namespace vex
