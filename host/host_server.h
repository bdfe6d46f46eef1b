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
#include "host/base/log_file.h"
#include "host/caller_session.h"
#include "host/control/control_socket.h"
#include "host/farewells.h"
#include "host/host_context.h"
#include "host/ssh/ssh_service.h"
#include "host/stop_policy.h"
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

    // The log goes to log; with logFile (which log writes into), SIGHUP opens that file again.
    HostServer(HostOptions options, std::ostream& log, LogFile* logFile = nullptr);
    ~HostServer();
    HostServer(const HostServer&) = delete;
    HostServer& operator=(const HostServer&) = delete;

    // Checks the game directory, its universe and the game program (both made absolute), opens
    // the listening sockets, becomes the --user, empties the node directories, reads the
    // accounts and opens the control socket and the loop's own descriptors; false, with the
    // reason logged, when something is wrong.
    bool listen();
    // Serves callers until it is stopped (SIGTERM, SIGINT) or drained (SIGUSR1, `zarnhost
    // drain`) and its callers have gone, or until a second stop or the stop's grace ends it at
    // once. The exit code.
    int run();

  private:
    bool checkPaths();
    // With --user, becomes that user and checks the paths again as it; as root without it,
    // warns that the doors run as root.
    bool settleUser();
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
    // What a stop or a drain asks for, carried out after the round.
    void carryOut(const StopAction& action, SteadyClock::time_point now);
    void reopenLog();
    // The answer to a command of the control socket.
    std::string answer(const std::string& command);
    void deliverAnswers();
    // After each round: the stop, the sessions something happened to, the links being closed.
    void afterRound();
    void report(SteadyClock::time_point now);
    bool reported() const;

    HostOptions options_;
    EventLoop loop_;
    HostLog log_;
    LogFile* logFile_;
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
    std::optional<ControlSocket> control_;
    int signalFd_ = -1;
    IoWatch signals_;
    Timer reports_;
    StopPolicy stop_;
    StopAction pending_;
    Timer graceOver_;  // wakes the loop when a stop's grace is over
    std::map<std::uint64_t, std::unique_ptr<CallerSession>> sessions_;  // by id
    std::vector<std::uint64_t> due_;  // sessions to step after this round
};

}  // namespace vex::host
