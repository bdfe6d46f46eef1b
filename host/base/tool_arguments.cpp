// The game directory's option of a sysop's command, and the words around it.
#include "host/base/tool_arguments.h"

namespace vex::host {

ToolArguments toolArguments(const std::vector<std::string>& args) {
    ToolArguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--game" && i + 1 < args.size()) {
            parsed.game = args[++i];
        } else {
            parsed.words.push_back(args[i]);
        }
    }
    return parsed;
}

}  // namespace vex::host
