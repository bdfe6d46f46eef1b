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
    // login or in the waiting line from everywhere at once.
    static constexpr std::size_t kPerAddress = 4;
    static constexpr std::size_t kBeforeGame = 32;

    // The log goes to log; with logFile (which log writes into), SIGHUP opens that file again.
    HostServer(HostOptions options, std::ostream& log, LogFile* logFile = nullptr);
    ~HostServer();
    HostServer(const HostServer&) = delete;
    HostServer& operator=(const HostServer&) = delete;

    // Checks the game directory, its universe and the game program (both made absolute), opens
    // the listening sockets, becomes the --user, empties the node directories, reads the
    // accounts and opens the control socket; false, with the reason logged, when something is
    // wrong.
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
    // Serves a caller on a new link of any transport, or turns it away when its address, or
    // the login as a whole, has too many callers already.
    void admit(std::unique_ptr<CallerLink> link);
    // Tells the caller message and lets it go.
    void turnAway(std::unique_ptr<CallerLink> link, const std::string& message);
    void readSignals();
    // What a stop or a drain asks for, carried out after the round.
    void carryOut(const StopAction& action);
    void reopenLog();
    // The answer to a command of the control socket.
    std::string answer(const std::string& command);
    void deliverAnswers();
    void report(SteadyClock::time_point now);

    HostOptions options_;
    HostLog log_;
    LogFile* logFile_;
    Listener listener_;
    Listener sshListener_;
    std::optional<SshService> ssh_;
    GameSlots slots_;
    PasswordWorker passwords_;
    GuessLimiter guesses_;
    LogSummary wrongPasswords_;
    LogSummary connections_;
    std::optional<WebServer> web_;
    Farewells farewells_;
    std::optional<NodeDirectories> nodes_;
    std::optional<AccountStore> accounts_;
    std::optional<HostContext> context_;
    std::uint64_t lastId_ = 0;
    std::optional<ControlSocket> control_;
    int signalFd_ = -1;
    StopPolicy stop_;
    StopAction pending_;
    std::vector<std::unique_ptr<CallerSession>> sessions_;
};

}  // namespace vex::host
