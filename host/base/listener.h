// The host's listening socket, watched on the host's loop: accepts callers and names them by
// address and port. When an accept fails (out of descriptors, most likely) the listener rests a
// moment before it tries again, and the failures are logged once a minute with a count.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "host/base/event_loop.h"
#include "host/base/host_log.h"
#include "host/base/log_summary.h"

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

    // onCaller gets each connection accepted, once the listener is open.
    Listener(HostLog& log, EventLoop& loop, std::function<void(Accepted)> onCaller);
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

    // Logs the failures of a minute that is over which got no line of their own.
    void report(std::chrono::steady_clock::time_point now);
    // Nothing is left to report.
    bool reported() const { return failures_.empty(); }

  private:
    void acceptAll();
    HostLog& log_;
    std::function<void(Accepted)> onCaller_;
    int fd_ = -1;
    IoWatch watch_;
    Timer rest_;  // the end of a rest after a failure
    LogSummary failures_;
};

}  // namespace vex::host
