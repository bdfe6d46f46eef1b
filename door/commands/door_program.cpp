// The game program put together: start-up, the world's preparation for the day, login and loop.
#include "door/commands/door_program.h"

#include "door/commands/commands.h"
#include "door/world/events.h"
#include "door/world/factions.h"
#include "door/world/maintenance.h"

namespace vex {

DoorHooks gameHooks() {
    DoorHooks hooks;
    hooks.prepareWorld = [](Door& door) {
        musterPatrols(door);
        dailyMaintenance(door);
        armForWar(door);
        chooseIonStorms(door);
        listDrones(door);
    };
    hooks.play = [](Door& door) { playSession(door); };
    return hooks;
}

}  // namespace vex
