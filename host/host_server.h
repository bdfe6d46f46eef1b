// The host: one event loop over the listeners (telnet, and ssh when asked for), the web page's
// server, the callers' sessions, the password worker and the links being closed. It checks its
// game and door at start-up, limits the callers at the login per address and overall, and sums
// up floods in its log.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/base/event_loop.h"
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
    // login or in the waiting line from everywhere at once; of those places, the last few are
    // kept for addresses that hold none yet, so that a few addresses cannot fill them all.
    static constexpr std::size_t kPerAddress = 4;
    static constexpr std::size_t kBeforeGame = 32;
    static constexpr std::size_t kKeptForNewAddresses = 8;

    HostServer(HostOptions options, std::ostream& log);
    ~HostServer();
    HostServer(const HostServer&) = delete;
    HostServer& operator=(const HostServer&) = delete;

    // Checks the game directory and the game program (both made absolute), empties the node
    // directories, reads the accounts, opens the listening sockets and the loop's own
    // descriptors; false, with the reason logged, when something is wrong.
    bool listen();
    // Serves callers until SIGTERM, SIGINT or SIGHUP; ends any game first. The exit code.
    int run();

  private:
    bool checkPaths();
    // Names the entries of the accounts file that the game would take for one name.
    void reportCollisions();
    bool watchSignals();
    // Why a new caller from address is turned away (the words it is told); nullopt when it may
    // come in. Checked on the accepted socket, before its transport's link is made.
    std::optional<std::string> refusal(const std::string& address) const;
    // Serves a caller on a new link of any transport, or turns it away.
    void admit(std::unique_ptr<CallerLink> link);
    void acceptSsh(Accepted caller);
    // Tells the caller message and lets it go.
    void turnAway(std::unique_ptr<CallerLink> link, const std::string& message);
    void readSignals();
    void deliverAnswers();
    // After each round: the stop, the sessions something happened to, the links being closed.
    void afterRound();
    void report(SteadyClock::time_point now);
    bool reported() const;

    HostOptions options_;
    EventLoop loop_;
    HostLog log_;
    Listener listener_;
    Listener sshListener_;
    std::optional<SshService> ssh_;
    GameSlots slots_;
    PasswordWorker passwords_;
    IoWatch answers_;
    GuessLimiter guesses_;
    PasswordChecks checks_;
    Timer checksDue_;  // a held password check's wait is over
    LogSummary connections_;
    std::optional<WebServer> web_;
    Farewells farewells_;
    std::optional<NodeDirectories> nodes_;
    std::optional<AccountStore> accounts_;
    std::optional<HostContext> context_;
    std::uint64_t lastId_ = 0;
    int signalFd_ = -1;
    IoWatch signals_;
    Timer reports_;
    bool stopping_ = false;
    std::map<std::uint64_t, std::unique_ptr<CallerSession>> sessions_;  // by id
    std::vector<std::uint64_t> due_;  // sessions to step after this round
};

}  // namespace vex::host
