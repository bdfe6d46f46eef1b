// The host's listening socket: accepts callers and names them by address and port. When an
// accept fails (out of descriptors, most likely) the listener rests a moment before it tries
// again, and the failures are logged once a minute with a count.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "host/base/host_log.h"
#include "host/base/log_summary.h"
#include "host/base/poll_set.h"

namespace vex::host {

// A connection just accepted: the non-blocking socket, the caller's address, and the address
// with the port as the log names it.
struct Accepted {
    int fd;
    std::string address;
    std::string peer;
};

class Listener {
  public:
    static constexpr std::chrono::seconds kRest{1};

    explicit Listener(HostLog& log) : log_(log), failures_(std::chrono::minutes(1), 1) {}
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Listens on address and port (numeric; port 0 takes a free one); false, with the reason
    // logged, when it cannot.
    bool open(const std::string& address, const std::string& port);
    // The address and port it listens on, as "127.0.0.1:2323".
    std::string name() const;
    void close();
    bool isOpen() const { return fd_ >= 0; }

    // Watches for callers in this round, unless it rests after a failure; onCaller gets each
    // one accepted.
    void watch(PollSet& poll, std::chrono::steady_clock::time_point now,
               const std::function<void(Accepted)>& onCaller);
    // Logs the failures of a minute that is over which got no line of their own.
    void report(std::chrono::steady_clock::time_point now);

  private:
    void acceptAll(const std::function<void(Accepted)>& onCaller);
    HostLog& log_;
    int fd_ = -1;
    std::chrono::steady_clock::time_point restUntil_{};
    LogSummary failures_;
};

}  // namespace vex::host
