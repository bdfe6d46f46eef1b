// The host's command line: where it listens, which game it offers and for how long.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/login_limits.h"

namespace vex::host {

struct HostOptions {
    std::string address = "127.0.0.1";
    std::string port = "2323";  // 0: any free port (the log names it)
    std::string sshPort;        // the ssh port as --port; empty: no ssh
    int minutes = 30;           // the time each caller is given
    std::string gameDirectory = ".";
    std::string door;  // the zarn program; empty: the one beside zarnhost
    RegistrationLimits registration;
};

// The options, or the message that explains what is wrong (the usage text for --help).
struct ParsedOptions {
    std::optional<HostOptions> options;
    std::string message;
    bool help = false;
};

ParsedOptions parseOptions(const std::vector<std::string>& args);

std::string usageText();

}  // namespace vex::host
