// The sysop's commands for the running host: zarnhost who|drain [--game DIRECTORY], asked of the
// host on that game directory through its control socket.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vex::host {

// args after the program's name, starting with "who" or "drain". Prints the host's answer on out
// and gives 0; 1, with the reason on err, when no host answers; 2 for a wrong command line.
int controlCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vex::host
