// The calendar and chance: ion storms, alien days, the aliens' deployment and withdrawal, and the
// Federation's daily expansion.
#include "door/world/events.h"

namespace vex {

bool isAlienDay(uint16_t today) { return (today & 3) == 3; }

bool inIonStorm(Door& door, uint16_t sector) {
    for (uint16_t s : door.world.stormSectors) {
        if (s != 0 && s == sector) {
            door.colour(20);
            door.print("*** ION STORM ***\r\n");
            return true;
        }
    }
    return false;
}

}  // namespace vex
