// The host: one poll loop over the listener, the callers' sessions and the links being closed;
// callers who come while every game node is taken are told so and let go.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host/caller_session.h"
#include "host/farewells.h"
#include "host/game_slots.h"
#include "host/host_log.h"
#include "host/host_options.h"
#include "host/listener.h"

namespace vex::host {

class HostServer {
  public:
    HostServer(HostOptions options, std::ostream& log);
    ~HostServer();
    HostServer(const HostServer&) = delete;
    HostServer& operator=(const HostServer&) = delete;

    // Checks the game program and directory and opens the listening socket; false, with the
    // reason logged, when it cannot.
    bool listen();
    // Serves callers until SIGTERM, SIGINT or SIGHUP; ends any game first. The exit code.
    int run();

  private:
    void admit(Accepted caller);
    // Tells the caller message and lets it go.
    void turnAway(std::unique_ptr<CallerLink> link, const std::string& message);
    void readSignals();

    HostOptions options_;
    HostLog log_;
    Listener listener_;
    GameSlots slots_;
    Farewells farewells_;
    HostContext context_;
    std::vector<std::unique_ptr<CallerSession>> sessions_;
    int signalFd_ = -1;
    bool stopping_ = false;
};

// The game program beside the running zarnhost.
std::string doorBesideHost();

}  // namespace vex::host
