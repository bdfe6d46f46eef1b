// The host's listening socket: accepts callers and names them by address and port.
#pragma once

#include <functional>
#include <string>

#include "host/host_log.h"
#include "host/poll_set.h"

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
    explicit Listener(HostLog& log) : log_(log) {}
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Listens on address and port (numeric; port 0 takes a free one); false, with the reason
    // logged, when it cannot.
    bool open(const std::string& address, const std::string& port);
    // The address and port it listens on, as "127.0.0.1:2323".
    std::string name() const;
    void close();

    // Watches for callers in this round; onCaller gets each one accepted.
    void watch(PollSet& poll, const std::function<void(Accepted)>& onCaller);

  private:
    void acceptAll(const std::function<void(Accepted)>& onCaller);
    HostLog& log_;
    int fd_ = -1;
};

}  // namespace vex::host
