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

After playerInfoCommand(Door& door) { return notYet(door); }
After renameCommand(Door& door) { return notYet(door); }

void offerCloak(Door&) {}
void offerProtection(Door&) {}
void offerBribe(Door&) {}
void playSession(Door&) {}

}  // namespace vex
