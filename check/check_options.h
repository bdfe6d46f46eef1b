// zarnchek's command line: nothing for the report alone, --map FILE for a picture beside it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vex {

struct CheckOptions {
    // Where the picture of the universe goes: empty for none, "-" for standard output.
    std::string map;
};

// The options, or the message that explains what is wrong; for --help the usage text, which goes
// to standard output.
struct ParsedCheckOptions {
    std::optional<CheckOptions> options;
    std::string message;
    bool help = false;
};

ParsedCheckOptions parseCheckOptions(const std::vector<std::string>& args);

std::string checkUsage();

}  // namespace vex
