// Spending a turn: the world's step every fourth turn, the turns line, the write of the record.
#include "common/text.h"
#include "door/commands/commands.h"
#include "door/world/factions.h"

namespace vex {

bool useTurn(Door& door) {
    if ((door.here.ship.turns & 3) == 3 && !worldTurn(door)) return false;
    PlayerRecord& me = door.here.ship;
    std::string line = "\r\n" + putNumber4(me.turns) + " turns left, " +
                       putNumber2(door.session.minutesLeft.load()) + " minutes left\r\n";
    if (!door.print(line)) return false;
    if (me.turns == 0) return false;
    me.turns -= 1;
    return saveShip(door);
}

uint16_t freeHolds(const PlayerRecord& p) {
    uint32_t cargo = uint32_t{p.ore} + p.organics + p.equipment;
    return cargo >= p.holds ? 0 : static_cast<uint16_t>(p.holds - cargo);
}

}  // namespace vex
