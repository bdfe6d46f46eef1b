// The words of a sysop's command to zarnhost (zarnhost account ..., zarnhost who ...), with the
// game directory's option taken out wherever it stands.
#pragma once

#include <string>
#include <vector>

namespace vex::host {

struct ToolArguments {
    std::string game = ".";  // --game DIRECTORY, the current directory without it
    std::vector<std::string> words;
};

ToolArguments toolArguments(const std::vector<std::string>& args);

}  // namespace vex::host
