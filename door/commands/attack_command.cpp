// The A command: choose a ship in the sector, commit fighters against it, and meet its mines.
#include <optional>
#include <string>

#include "common/byte_order.h"
#include "common/text.h"
#include "door/commands/commands.h"
#include "door/data/daily_flags.h"
#include "door/world/combat.h"
#include "door/world/events.h"
#include "door/world/ranking.h"

namespace vex {
namespace {

struct Target {
    uint16_t player = 0;
    std::string alias;
    uint16_t fighters = 0;
};

bool isProtected(Door& door, uint16_t player) {
    return (door.flagsOf(player) & kFlagProtection) != 0;
}

// Offers every other ship in the sector in record order until one is chosen.
std::optional<Target> chooseTarget(Door& door) {
    RecordStore& r = door.records;
    for (uint16_t k = kFirstShip; k <= kLastShip; ++k) {
        if (k == door.caller.ownPlayer) continue;
        const std::optional<PlayerRecord> ship = r.readPlayer(k);
        if (!ship) break;
        if (ship->sector != door.caller.currentSector) continue;
        Target candidate{k, ship->alias.text(), ship->fighters};
        door.colour(15);
        door.print(candidate.alias);
        door.colour(14);
        door.print(" <-- Attack this player? ");
        auto key = door.term().readKey();
        if (!key) break;
        if (*key == 'Y') return candidate;
    }
    return std::nullopt;
}

After noneFound(Door& door) {
    door.colour(18);
    door.print("\r\nNone found");
    return After::Prompt;
}

}  // namespace

After attackCommand(Door& door) {
    RecordStore& r = door.records;
    const uint16_t self = door.caller.ownPlayer;
    if (inIonStorm(door, door.caller.currentSector)) return After::Prompt;
    if (isProtected(door, self)) {
        door.colour(4);
        door.print("\r\nYou can't attack anyone when you've got Federation protection!");
        return After::Prompt;
    }
    door.term().newLine();
    const uint16_t fighters = door.here.ship.fighters;
    if (fighters == 0) {
        door.colour(3);
        door.print("You don't have any fighters!");
        return After::Prompt;
    }
    const uint16_t half = fighters / 2;
    if (self == dominantPlayerNow(door)) {
        door.colour(20);
        door.print(
            "You can't attack anyone now since you control most of the\r\n"
            "solar system. You can only leave mines and fighters.");
        return After::Prompt;
    }

    const auto target = chooseTarget(door);
    if (!target) return noneFound(door);
    if (isProtected(door, target->player)) {
        door.print("\r\nThat player has Federation protection today!");
        return After::Prompt;
    }
    // Ships of up to 10 fighters are fair game for anybody.
    if (target->fighters >= 11 && target->fighters < half) {
        door.colour(20);
        door.print("\r\nGo pick on somebody at least half your size!");
        return After::Prompt;
    }
    door.print("\r\nYou have " + putNumber5(fighters) + " fighters. Use how many? ");
    auto line = door.term().readLine();
    if (!line) return After::Prompt;
    const uint16_t committed = parseNumber(*line);
    if (committed == 0) return noneFound(door);
    if (committed > fighters) return After::Prompt;

    door.print("\r\nAttacking " + target->alias);
    const EncounterResult attack = encounter(door, 0, committed, target->player);
    if (!attack.ok) return After::LoopTop;
    if (std::optional<PlayerRecord> me = r.readPlayer(self)) {
        me->fighters = addCapped(subFloor(me->fighters, committed), attack.fightersLeft);
        r.write(self, *me);
    }
    if (attack.victimMines != 0) {
        // The target's mines answer every attack and stay with it.
        door.colour(28);
        door.print("\r\n" + target->alias + " had some mines and your attack has triggered them!");
        encounter(door, attack.victimMines, 0, self);
    }
    return After::LoopTop;
}

}  // namespace vex
