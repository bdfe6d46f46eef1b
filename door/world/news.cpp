// What the captains on other nodes of the shared game are told of what happens to them and
// around them.
#include "door/world/news.h"

#include <string>

#include "common/byte_order.h"
#include "door/data/daily_flags.h"

namespace vex {
namespace {

// Turns moves, fights, invasions and a win into sentences and hands them to door.notices,
// addressed to a player, a sector or everyone. Each function first makes sure that notices are
// started, so otherwise no record is read for them. Those reporting a fight compare a record from
// before it with what is left, so they must be called once the outcome has been stored.
std::string count(uint32_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// A captain's own doings are no news to him, and factions, patrols and drones have nobody to
// tell; whose ship plays on another node is looked at when the notices are sent.
bool mayTell(Door& door, uint16_t player) {
    return door.notices.started() && player >= kFirstShip && player != door.caller.ownPlayer;
}

void tellPlayer(Door& door, uint16_t player, NoticeKind kind, const std::string& text) {
    door.notices.tell(Addressee::Player, player, kind, door.caller.ownPlayer, text);
}

}  // namespace

void tellMove(Door& door, uint16_t ship, const PlayerRecord& record, uint16_t from, uint16_t to) {
    if (!door.notices.started() || from == to) return;
    // The move itself goes ahead; a cloak only keeps both sectors from hearing of it.
    if ((door.flagsOf(ship) & kFlagCloak) != 0) return;
    const std::string alias = record.alias.text();
    door.notices.tell(Addressee::Sector, from, NoticeKind::Sighting, ship,
                      alias + " has left the sector for sector " + std::to_string(to) + ".");
    door.notices.tell(
        Addressee::Sector, to, NoticeKind::Sighting, ship,
        alias + " has come into the sector from sector " + std::to_string(from) + ".");
}

void tellAttack(Door& door, uint16_t victim, const PlayerRecord& before,
                std::string_view attacker) {
    if (!mayTell(door, victim)) return;
    // Read from the files after the fight; sector 0 there marks a destroyed ship, for which no
    // losses are listed.
    const std::optional<PlayerRecord> after = door.records.readPlayer(victim);
    if (!after) return;
    const std::string who(attacker);
    if (after->sector == 0) {
        tellPlayer(door, victim, NoticeKind::Killed, who + " destroyed your ship!");
        return;
    }
    const uint16_t fighters = subFloor(before.fighters, after->fighters);
    const uint16_t holds = subFloor(before.holds, after->holds);
    std::string lost;
    if (fighters != 0) lost = count(fighters, "fighter", "fighters");
    // The joining word appears only if fighters were lost too: going from 2600 fighters and 40
    // holds to 2500 and 39 gives "100 fighters and 1 hold", while an attack that cost neither ends
    // up as "nothing".
    if (holds != 0) lost += (lost.empty() ? "" : " and ") + count(holds, "hold", "holds");
    tellPlayer(door, victim, NoticeKind::Harm,
               who + " attacked you! You lost " + (lost.empty() ? "nothing" : lost) + ".");
}

void tellForcesFought(Door& door, uint16_t sector, const SectorRecord& before,
                      const HostileForces& fought, const EncounterResult& fight,
                      uint16_t opponent) {
    if (!door.notices.started()) return;
    const std::optional<PlayerRecord> ship = door.records.readPlayer(opponent);
    if (!ship) return;
    // One row for each kind of force, since mines and fighters in a sector can have different
    // owners, who are then told separately. The owners come from the record taken before the
    // fight.
    const struct {
        uint16_t attacked, left, owner;
        const char* name;
    } kinds[] = {{fought.mines, fight.minesLeft, before.minesOwner, "mines"},
                 {fought.fighters, fight.fightersLeft, before.fightersOwner, "fighters"}};
    for (const auto& k : kinds) {
        // A kind that stayed out of the fight is passed over, and so is one belonging to the
        // caller or to a number below kFirstShip.
        if (k.attacked == 0 || !mayTell(door, k.owner)) continue;
        tellPlayer(door, k.owner, NoticeKind::Harm,
                   ship->alias.text() + " ran into your " + k.name + " in sector " +
                       std::to_string(sector) + (ship->sector == 0 ? " and was destroyed" : "") +
                       ": " + std::to_string(subFloor(k.attacked, k.left)) + " lost, " +
                       std::to_string(k.left) + " left.");
    }
}

void tellInvasion(Door& door, const PlanetRecord& before, bool taken) {
    // The owner must come from the record as it was before the invasion, as a planet that was
    // taken may already name its new owner.
    if (!mayTell(door, before.owner)) return;
    const std::string alias = door.here.ship.alias.text();
    const std::string planet = before.name.text();
    tellPlayer(door, before.owner, NoticeKind::Harm,
               taken ? alias + " has taken your planet " + planet + "!"
                     : alias + " attacked your planet " + planet + " and was driven off.");
}

void tellVictory(Door& door, uint16_t winner) {
    if (!door.notices.started()) return;
    const std::optional<PlayerRecord> p = door.records.readPlayer(winner);
    if (!p) return;
    // The notice goes out under the caller's number, even if the winner is another player; the
    // text names the winner.
    door.notices.tell(Addressee::Everyone, 0, NoticeKind::Victory, door.caller.ownPlayer,
                      p->alias.text() + " has won the game!");
}

}  // namespace vex
