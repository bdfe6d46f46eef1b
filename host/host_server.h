// The host: one poll loop over the listeners (telnet, and ssh when asked for), the web page's
// server, the callers' sessions, the password worker and the links being closed. It checks its
// game and door at start-up, limits the callers at the login per address and overall, and sums
// up floods in its log.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/base/listener.h"
#include "host/caller_session.h"
#include "host/farewells.h"
#include "host/host_context.h"
#include "host/ssh/ssh_service.h"
#include "host/web/web_server.h"

namespace vex::host {

class HostServer {
  public:
    // Callers from one address at once (at the login, waiting or playing), and callers at the
    // login or in the waiting line from everywhere at once.
    static constexpr std::size_t kPerAddress = 4;
    static constexpr std::size_t kBeforeGame = 32;

    HostServer(HostOptions options, std::ostream& log);
    ~HostServer();
    HostServer(const HostServer&) = delete;
    HostServer& operator=(const HostServer&) = delete;

    // Checks the game directory and the game program (both made absolute), empties the node
    // directories, reads the accounts and opens the listening socket; false, with the reason
    // logged, when something is wrong.
    bool listen();
    // Serves callers until SIGTERM, SIGINT or SIGHUP; ends any game first. The exit code.
    int run();

  private:
    bool checkPaths();
    // Names the entries of the accounts file that the game would take for one name.
    void reportCollisions();
    // Serves a caller on a new link of any transport, or turns it away when its address, or
    // the login as a whole, has too many callers already.
    void admit(std::unique_ptr<CallerLink> link);
    // Tells the caller message and lets it go.
    void turnAway(std::unique_ptr<CallerLink> link, const std::string& message);
    // How long this round's poll may wait: the host's tick, or less when a session or the
    // password checks have a moment of their own before it.
    int timeout() const;
    void readSignals();
    void deliverAnswers();
    void report(SteadyClock::time_point now);

    HostOptions options_;
    HostLog log_;
    Listener listener_;
    Listener sshListener_;
    std::optional<SshService> ssh_;
    GameSlots slots_;
    PasswordWorker passwords_;
    GuessLimiter guesses_;
    PasswordChecks checks_;
    LogSummary connections_;
    std::optional<WebServer> web_;
    Farewells farewells_;
    std::optional<NodeDirectories> nodes_;
    std::optional<AccountStore> accounts_;
    std::optional<HostContext> context_;
    std::uint64_t lastId_ = 0;
    int signalFd_ = -1;
    bool stopping_ = false;
    std::vector<std::unique_ptr<CallerSession>> sessions_;
};

}  // namespace vex::host
