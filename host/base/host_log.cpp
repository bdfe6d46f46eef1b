// The host's log: one line per event, with the time and, for a caller, the caller's address.
#include "host/base/host_log.h"

#include <ctime>

namespace vex::host {
namespace {

std::string timestamp() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    return buf;
}

}  // namespace

void HostLog::line(const std::string& peer, const std::string& text) {
    out_ << "zarnhost: " << timestamp() << ' ' << (peer.empty() ? "" : peer + " ") << text
         << std::endl;
}

}  // namespace vex::host
