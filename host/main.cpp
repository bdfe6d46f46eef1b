// zarnhost: offers the game over telnet, ssh and a web page without a BBS, to callers with
// accounts; with "account" as its first argument, the sysop's command for the accounts, and
// with "who" or "drain", the sysop's questions to the host that is running.
#include <iostream>
#include <optional>

#include "common/standard_descriptors.h"
#include "host/accounts/account_command.h"
#include "host/base/log_file.h"
#include "host/control/control_command.h"
#include "host/host_server.h"

int main(int argc, char** argv) {
    // Descriptors 0-2 missing at start are filled, so that no socket or terminal takes them.
    vex::fillStandardDescriptors();
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "account")
        return vex::host::accountCommand({args.begin() + 1, args.end()}, std::cin, std::cout,
                                         std::cerr);
    if (!args.empty() && (args[0] == "who" || args[0] == "drain"))
        return vex::host::controlCommand(args, std::cout, std::cerr);
    auto parsed = vex::host::parseOptions(args);
    if (!parsed.options) {
        (parsed.help ? std::cout : std::cerr) << parsed.message;
        return parsed.help ? 0 : 2;
    }
    std::optional<vex::host::LogFile> logFile;
    if (!parsed.options->logFile.empty()) {
        std::string error;
        logFile.emplace(parsed.options->logFile);
        if (!logFile->open(error)) {
            std::cerr << "zarnhost: " << error << "\n";
            return 1;
        }
    }
    vex::host::HostServer server(*parsed.options, logFile ? logFile->stream() : std::cerr,
                                 logFile ? &*logFile : nullptr);
    if (!server.listen()) return 1;
    return server.run();
}
