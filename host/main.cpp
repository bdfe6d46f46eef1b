// zarnhost: offers the game over telnet without a BBS, to callers with accounts; with
// "account" as its first argument, the sysop's command for the accounts.
#include <fcntl.h>
#include <unistd.h>

#include <iostream>

#include "host/accounts/account_command.h"
#include "host/host_server.h"

int main(int argc, char** argv) {
    // Descriptors 0-2 missing at start are filled, so that no socket or terminal takes them.
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) < 0) open("/dev/null", O_RDWR);
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "account")
        return vex::host::accountCommand({args.begin() + 1, args.end()}, std::cin, std::cout,
                                         std::cerr);
    auto parsed = vex::host::parseOptions(args);
    if (!parsed.options) {
        (parsed.help ? std::cout : std::cerr) << parsed.message;
        return parsed.help ? 0 : 2;
    }
    vex::host::HostServer server(*parsed.options, std::cerr);
    if (!server.listen()) return 1;
    return server.run();
}
