// What `zarnhost who` shows: the callers on the host now, each with transport, node, the time
// they came and how long they have typed nothing.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace vex::host {

struct CallerStatus {
    enum class Stage { Login, Waiting, Playing, Leaving };
    std::string peer;       // address and port
    std::string transport;  // "telnet", "ssh", "web"
    std::string account;    // empty until the caller has logged in
    Stage stage = Stage::Login;
    std::size_t place = 0;  // in the waiting line
    int node = 0;           // the game node while playing
    std::chrono::system_clock::time_point since;
    std::chrono::seconds idle{0};  // since the caller's last key
};

// The report, one line per caller after a heading that names the game directory and what the
// host is doing ("serving", "draining", "stopping"). Times are local.
std::string whoReport(const std::string& gameDirectory, const std::string& doing,
                      const std::vector<CallerStatus>& callers);

// "0:07", "12:30", "1:02:03".
std::string idleText(std::chrono::seconds idle);

}  // namespace vex::host
