// Commands whose rules are still being built: each answers as an unknown key until its unit
// replaces it.
#include "door/commands/commands.h"

namespace vex {
namespace {

After notYet(Door& door) {
    door.colour(19);
    door.print(std::string("\r\n") + kBadCommand);
    return After::Prompt;
}

}  // namespace

After attackCommand(Door& door) {
    return notYet(door);
}
After computerCommand(Door& door) {
    return notYet(door);
}
After deployMinesCommand(Door& door) {
    return notYet(door);
}
After deployFightersCommand(Door& door) {
    return notYet(door);
}
After landCommand(Door& door) {
    return notYet(door);
}
After moveCommand(Door& door) {
    return notYet(door);
}
After waitCommand(Door& door) {
    return notYet(door);
}
After buildAsteroidCommand(Door& door) {
    return notYet(door);
}
After portCommand(Door& door) {
    return notYet(door);
}
After scanCommand(Door& door) {
    return notYet(door);
}
After sellAsteroidCommand(Door& door) {
    return notYet(door);
}
After collectCommand(Door& door) {
    return notYet(door);
}
After buyDroneCommand(Door& door) {
    return notYet(door);
}
After buyCommand(Door& door) {
    return notYet(door);
}

bool showSector(Door&, uint16_t) {
    return true;
}
bool bigNotice(Door&) {
    return true;
}
bool showPort(Door&, uint16_t) {
    return false;
}

}  // namespace vex
