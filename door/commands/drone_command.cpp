// The = command, a defense drone bought from the Federation, and N, a turn of the world alone.
#include <optional>

#include "common/byte_order.h"
#include "door/commands/commands.h"
#include "door/commands/question.h"
#include "door/world/factions.h"

namespace vex {
namespace {

constexpr uint16_t kDronePrice = 35000;

// The record number a new drone takes: the end of the player file, when that is 200 or less.
std::optional<uint16_t> freeDroneRecord(RecordStore& r) {
    for (uint16_t n = kFirstShip; n <= kLastShip; ++n) {
        if (!r.readPlayer(n)) return n;
    }
    return std::nullopt;
}

}  // namespace

After buyDroneCommand(Door& door) {
    RecordStore& r = door.records;
    const uint16_t buyer = door.caller.ownPlayer;
    if (door.here.ship.credits < kDronePrice) {
        door.colour(4);
        door.print("\r\nYou can't afford to buy it!\r\n");
        return After::LoopTop;
    }
    const std::optional<uint16_t> slot = freeDroneRecord(r);
    if (!slot) {
        door.print("\r\nThe Federation is temporarily out of drones.\r\n");
        return After::LoopTop;
    }

    PlayerRecord drone;
    drone.alias.assign(kDroneAlias);
    drone.sector = door.caller.currentSector;
    drone.ore = buyer;
    drone.fighters = 5000;
    drone.mines = 10;
    door.print("\r\nMake it guard just this sector? ");
    const std::optional<uint8_t> key = Question(door).key();
    if (!key) return After::LoopTop;
    if (*key == 'Y') drone.equipment = kGuardDrone;

    // The drone takes the end of the file as it is now: other nodes may have added ships
    // meanwhile.
    const std::optional<uint16_t> at = freeDroneRecord(r);
    if (!at) {
        door.print("\r\nThe Federation is temporarily out of drones.\r\n");
        return After::LoopTop;
    }
    if (!r.append(*at, drone) || !reloadState(door)) return After::LoopTop;
    PlayerRecord& me = door.here.ship;
    if (!door.appendLog(me.alias.text(), " bought a defense drone")) return After::LoopTop;
    me.credits = subFloor(me.credits, kDronePrice);
    if (!saveShip(door)) return After::LoopTop;
    door.printDone();
    return After::LoopTop;
}

After waitCommand(Door& door) {
    worldTurn(door);
    return After::Prompt;
}

}  // namespace vex
