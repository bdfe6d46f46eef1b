// zarninit's command line: without arguments it makes a new universe; --help tells how it is used.
#include "init/command_line.h"

namespace vex {

InitCommand initCommand(std::span<const std::string_view> arguments) {
    if (arguments.empty()) return InitCommand::Generate;
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h"))
        return InitCommand::Help;
    return InitCommand::Wrong;
}

}  // namespace vex
