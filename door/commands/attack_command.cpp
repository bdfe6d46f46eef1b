// The A command: choose a ship in the sector, commit fighters against it, and meet its mines.
#include <optional>
#include <string>

#include "common/byte_order.h"
#include "common/text.h"
#include "door/commands/commands.h"
#include "door/commands/question.h"
#include "door/data/daily_flags.h"
#include "door/world/combat.h"
#include "door/world/events.h"
#include "door/world/news.h"
#include "door/world/ranking.h"

namespace vex {
namespace {

struct Target {
    uint16_t player = 0;
    std::string alias;
};

bool isProtected(Door& door, uint16_t player) {
    return (door.flagsOf(player) & kFlagProtection) != 0;
}

// The target's record while its ship is in the caller's sector.
std::optional<PlayerRecord> stillHere(Door& door, uint16_t target) {
    std::optional<PlayerRecord> ship = door.records.readPlayer(target);
    if (!ship || ship->sector != door.caller.currentSector) return std::nullopt;
    return ship;
}

void expectTarget(Question& q, Door& door, const Target& target) {
    q.subject([&door, &target] { return stillHere(door, target.player).has_value(); },
              target.alias + " is no longer in this sector.");
}

enum class Choice { Chosen, NoneFound, Gone };

// Offers every other ship in the sector in record order until one is chosen.
Choice chooseTarget(Door& door, Target& chosen) {
    RecordStore& r = door.records;
    for (uint16_t k = kFirstShip; k <= kLastShip; ++k) {
        if (k == door.caller.ownPlayer) continue;
        const std::optional<PlayerRecord> ship = r.readPlayer(k);
        if (!ship) break;
        if (ship->sector != door.caller.currentSector) continue;
        const Target candidate{k, ship->alias.text()};
        door.colour(15);
        door.print(candidate.alias);
        door.colour(14);
        door.print(" <-- Attack this player? ");
        Question q(door);
        expectTarget(q, door, candidate);
        auto key = q.key();
        if (!key) break;
        if (*key != 'Y') continue;
        if (q.verdict() == Verdict::Void) return Choice::Gone;
        chosen = candidate;
        return Choice::Chosen;
    }
    return Choice::NoneFound;
}

After noneFound(Door& door) {
    door.colour(18);
    door.print("\r\nNone found");
    return After::Prompt;
}

// The rules that keep the caller from attacking the target, judged on the ships as they are;
// true, with the refusal shown, when one of them does.
bool refused(Door& door, const Target& target) {
    if (isProtected(door, target.player)) {
        door.print("\r\nThat player has Federation protection today!");
        return true;
    }
    const std::optional<PlayerRecord> ship = door.records.readPlayer(target.player);
    const uint16_t fighters = ship ? ship->fighters : 0;
    // Ships of up to 10 fighters are fair game for anybody.
    if (fighters >= 11 && fighters < door.here.ship.fighters / 2) {
        door.colour(20);
        door.print("\r\nGo pick on somebody at least half your size!");
        return true;
    }
    return false;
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
    if (door.here.ship.fighters == 0) {
        door.colour(3);
        door.print("You don't have any fighters!");
        return After::Prompt;
    }
    if (self == dominantPlayerNow(door)) {
        door.colour(20);
        door.print(
            "You can't attack anyone now since you control most of the\r\n"
            "solar system. You can only leave mines and fighters.");
        return After::Prompt;
    }

    Target target;
    switch (chooseTarget(door, target)) {
        case Choice::NoneFound:
            return noneFound(door);
        case Choice::Gone:
            return After::Prompt;
        case Choice::Chosen:
            break;
    }
    if (refused(door, target)) return After::Prompt;
    const uint16_t fighters = door.here.ship.fighters;
    door.print("\r\nYou have " + putNumber5(fighters) + " fighters. Use how many? ");
    Question q(door);
    expectTarget(q, door, target);
    auto line = q.line();
    if (!line) return After::Prompt;
    const uint16_t committed = parseNumber(*line);
    if (committed == 0) return noneFound(door);
    if (committed > fighters) return After::Prompt;
    // The fighters committed must still be aboard: another captain's attack may have taken some.
    q.subject([&door, committed] { return committed <= door.here.ship.fighters; },
              [&door] {
                  return "You have only " + std::to_string(door.here.ship.fighters) +
                         " fighters now.";
              });
    if (q.verdict() == Verdict::Void || refused(door, target)) return After::Prompt;

    door.print("\r\nAttacking " + target.alias);
    const std::optional<PlayerRecord> before = r.readPlayer(target.player);
    const EncounterResult attack = encounter(door, 0, committed, target.player);
    if (!attack.ok) return After::LoopTop;
    if (before) tellAttack(door, target.player, *before, door.here.ship.alias.text());
    if (std::optional<PlayerRecord> me = r.readPlayer(self)) {
        me->fighters = addCapped(subFloor(me->fighters, committed), attack.fightersLeft);
        r.write(self, *me);
    }
    if (attack.victimMines != 0) {
        // The target's mines answer every attack and stay with it.
        door.colour(28);
        door.print("\r\n" + target.alias + " had some mines and your attack has triggered them!");
        encounter(door, attack.victimMines, 0, self);
    }
    return After::LoopTop;
}

}  // namespace vex
