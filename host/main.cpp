// zarnhost: offers the game over telnet without a BBS, one caller at a time.
#include <iostream>

#include "host/host_server.h"

int main(int argc, char** argv) {
    auto parsed = vex::host::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        (parsed.help ? std::cout : std::cerr) << parsed.message;
        return parsed.help ? 0 : 2;
    }
    vex::host::HostServer server(*parsed.options, std::cerr);
    if (!server.listen()) return 1;
    return server.run();
}
