// The host: one event loop over the listeners (telnet, and ssh when asked for), the web page's
// server, the callers' sessions, the password worker and the links being closed. It checks its
// game and door at start-up, limits the callers at the login per address and overall, and sums
// up floods in its log.
#include "host/host_server.h"

#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "common/file_names.h"
#include "host/base/privileges.h"
#include "host/control/who_report.h"
#include "host/game/universe_check.h"
#include "host/telnet/telnet_link.h"

namespace vex::host {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

// How long after now the deadline lies that turnAway() hands to farewells_ with a refused link.
constexpr auto kRefusalGrace = seconds(3);
// Floods summed up in the log are reported once a minute while there are any.
constexpr auto kReportPeriod = minutes(1);
// Connections logged one by one each minute; the rest are counted.
constexpr int kConnectionLines = 20;

// admit() and acceptSsh() compare the refusal with this text to choose their log line, so the two
// refusal texts must stay different from each other.
constexpr char kTooManyFromAddress[] =
    "\r\nVexmoor: too many connections from your address. Please try again later.\r\n";
constexpr char kTooManyAtLogin[] =
    "\r\nVexmoor: too many callers are logging in right now. Please try again in a few "
    "minutes.\r\n";
// Every caller's last line when the host is stopped.
constexpr char kGoingDown[] =
    "\r\n\r\nVexmoor: the host is going down now. Please call again later.\r\n";

// realpath also resolves symbolic links and fails for a path that does not exist. On nullopt errno
// still holds the reason, which checkPaths() turns into its message, so nothing that may change
// errno belongs between the two.
std::optional<std::string> absolute(const std::string& path) {
    char buf[PATH_MAX];
    if (!::realpath(path.c_str(), buf)) return std::nullopt;
    return std::string(buf);
}

// path taken from the directory of the running zarnhost ("zarn": the game beside it).
std::string besideHost(const std::string& path) {
    char buf[PATH_MAX];
    // readlink does not end the text with a zero, so the string is built from the length it
    // returns. With /opt/bin/zarnhost running, "zarn" becomes "/opt/bin/zarn". If the link cannot
    // be read, the path is returned as given and then counts from the working directory.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return path;
    std::string self(buf, static_cast<std::size_t>(n));
    std::size_t slash = self.rfind('/');
    return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/" + path;
}

}  // namespace

// The initialisers read options_, not the parameter, which has been moved from by then. The
// handlers capture this, so the server has to stay at one address while they are in use. Parts
// that depend on the checked game directory are left for listen() to make.
HostServer::HostServer(HostOptions options, std::ostream& log, LogFile* logFile)
    : options_(std::move(options)),
      log_(log),
      logFile_(logFile),
      listener_(
          log_, loop_,
          [this](Accepted caller) {
              // Telnet callers get their link here and go straight to admit(); ssh callers pass
              // acceptSsh() first, which can refuse them before a link exists.
              admit(std::make_unique<TelnetLink>(loop_, caller.fd, caller.address, caller.peer));
          }),
      sshListener_(log_, loop_, [this](Accepted caller) { acceptSsh(std::move(caller)); }),
      slots_(options_.shared ? options_.callers : 1),
      answers_(loop_, [this](short) { deliverAnswers(); }),
      checks_(passwords_, guesses_, log_),
      checksDue_(loop_, [this] { checks_.pump(SteadyClock::now()); }),
      connections_(minutes(1), kConnectionLines),
      farewells_(loop_),
      signals_(loop_, [this](short) { readSignals(); }),
      reports_(loop_, [this] { report(SteadyClock::now()); }),
      stop_(seconds(options_.stopGrace)),
      graceOver_(loop_, [] {}) {
    // Defaults are filled in here because they depend on where the running program lies.
    // checkPaths() later replaces the door with its absolute path.
    if (options_.door.empty()) options_.door = besideHost("zarn");
    if (options_.web.root.empty()) options_.web.root = besideHost("../share/vexmoor/web");
}

HostServer::~HostServer() {
    // The sessions go first, as they were given *context_, whose references lead to the slots,
    // nodes, accounts and farewells of this object.
    sessions_.clear();
    // The web page's connections close on the loop's rounds, while everything the loop's
    // handlers may touch is still here.
    web_.reset();
    control_.reset();
    // The loop stops watching the descriptor before it is closed, so it does not poll a number
    // that may by then belong to something else.
    signals_.stop();
    if (signalFd_ >= 0) ::close(signalFd_);
}

// Runs twice when --user is given: before the ports are opened and again as the new user. The
// second run starts from the absolute paths the first one stored, which resolve to themselves. The
// options are changed only after all checks have passed.
bool HostServer::checkPaths() {
    auto game = absolute(options_.gameDirectory);
    struct stat st {};
    std::string problem;
    // If realpath failed, stat is not tried, so errno belongs to whichever of the two went wrong.
    if (!game || ::stat(game->c_str(), &st) != 0) {
        problem = std::strerror(errno);
    } else if (!S_ISDIR(st.st_mode)) {
        problem = "not a directory";
    }
    if (!problem.empty()) {
        log_.line("", "cannot open the game directory " + options_.gameDirectory + ": " + problem);
        return false;
    }
    if (auto missing = universeProblem(*game)) {
        log_.line("", "no universe in the game directory " + *game + " (" + *missing +
                          "): make one there with zarninit first");
        return false;
    }
    // A relative door is found from where zarnhost was started, not from the game directory.
    auto door = absolute(options_.door);
    // st is used again for the door. problem is still empty here, because trouble with the game
    // directory has already returned.
    if (!door || ::stat(door->c_str(), &st) != 0) {
        problem = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        problem = "not a file";
    } else if (::access(door->c_str(), X_OK) != 0) {
        problem = std::strerror(errno);
    }
    if (!problem.empty()) {
        log_.line("", "cannot run the game program " + options_.door + ": " + problem);
        return false;
    }
    options_.gameDirectory = *game;
    options_.door = *door;
    return true;
}

// The signals that end the host come through a signalfd, read on the loop; they are blocked
// first, so that none is lost to its default action meanwhile.
bool HostServer::watchSignals() {
    // A signalfd delivers only signals that are blocked, so the same mask serves both calls.
    // SIGHUP and SIGUSR1 are in it too; what each signal leads to is decided in readSignals().
    sigset_t mask;
    sigemptyset(&mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGUSR1}) sigaddset(&mask, sig);
    if (sigprocmask(SIG_BLOCK, &mask, nullptr) != 0 ||
        (signalFd_ = signalfd(-1, &mask, SFD_NONBLOCK | SFD_CLOEXEC)) < 0) {
        log_.line("", std::string("cannot watch for signals: ") + std::strerror(errno));
        return false;
    }
    // Writing to a caller who has hung up then fails with EPIPE instead of ending the whole host.
    signal(SIGPIPE, SIG_IGN);
    signals_.watch(signalFd_, POLLIN);
    return true;
}

// Brings the host up step by step and returns false at the first failure, after a step that fails.
// run() may follow only when this returned true, since the loop's handlers use the optional parts
// that are made here.
bool HostServer::listen() {
    if (!loop_.ok()) {
        log_.line("", std::string("cannot start the event loop: ") + std::strerror(errno));
        return false;
    }
    if (!passwords_.ok()) {
        log_.line("", "cannot start the password checks: " + passwords_.error());
        return false;
    }
    // checkPaths() comes before the web page is set up, because the path of the score file is
    // built from the game directory it has made absolute.
    if (!checkPaths() || !watchSignals()) return false;
    // The ports first, while the host may still be root (a low port, the web page's key), then
    // the user it runs as, before anything of the game is read or made.
    if (!listener_.open(options_.address, options_.port)) return false;
    if (!options_.sshPort.empty() && !sshListener_.open(options_.address, options_.sshPort))
        return false;
    if (!options_.web.port.empty()) {
        web_.emplace(loop_, options_.web, options_.gameDirectory + "/" + kScoreFile, log_,
                     [this](std::unique_ptr<CallerLink> link) { admit(std::move(link)); });
        if (!web_->open(options_.address)) return false;
    }
    if (!settleUser()) return false;
    std::string error;
    // Made only now, so that both work on the directory as settled for the user the host runs as.
    // prepare() comes first in the test below: if another host holds the lock, the accounts are
    // not even read.
    nodes_.emplace(options_.gameDirectory);
    accounts_.emplace(options_.gameDirectory);
    if (!nodes_->prepare(error) || !accounts_->refresh(error)) {
        log_.line("", error);
        return false;
    }
    reportCollisions();
    // The context holds references into nodes_ and accounts_, so both must exist before it and
    // must not be made anew while sessions live. Its two callbacks only note ids in due_; the
    // stepping is left to afterRound(), so a session that wakes others does not run them from
    // inside its own step.
    context_.emplace(HostContext{loop_, options_, log_, slots_, *nodes_, *accounts_, checks_,
                                 farewells_, [this](std::uint64_t id) { due_.push_back(id); },
                                 [this] {
                                     for (std::uint64_t id : slots_.line()) due_.push_back(id);
                                 }});
    answers_.watch(passwords_.fd(), POLLIN);
    if (!options_.sshPort.empty()) {
        // acceptSsh() uses ssh_ without a test, so it has to be there before run() starts the
        // loop, although the ssh port has been open since before the change of user.
        ssh_.emplace();
        if (!ssh_->open(options_.gameDirectory, error)) {
            log_.line("", error);
            return false;
        }
    }
    // After the node directories: the host has the game directory to itself by then.
    control_.emplace(loop_, log_, [this](const std::string& command) { return answer(command); });
    if (!control_->open(options_.gameDirectory, error)) {
        log_.line("", error);
        return false;
    }
    // Registered after context_ and control_ have been made, as afterRound() uses control_ without
    // testing it.
    loop_.afterRound([this] { afterRound(); });

    log_.line("", "listening on " + listener_.name() + ", game " + options_.gameDirectory + ", " +
                      std::to_string(options_.minutes) + " minutes per caller" +
                      (options_.shared ? ", shared by up to " + std::to_string(slots_.count()) +
                                             " callers at once"
                                       : ""));
    if (ssh_)
        log_.line("", "listening for ssh on " + sshListener_.name() + ", " + ssh_->describeKey());
    if (web_) log_.line("", "web page on " + web_->url());
    return true;
}

bool HostServer::settleUser() {
    // Called before the choice below, so that it applies with and without --user.
    keepCapabilitiesFromChildren();
    if (options_.user.empty()) {
        if (runningAsRoot())
            log_.line("", "warning: running as root without --user, so the doors run as root too");
        return true;
    }
    std::string error;
    if (!becomeUser(options_.user, error)) {
        log_.line("", error);
        return false;
    }
    // The new user may have fewer rights than root had, so the game directory, its record files
    // and the door are checked again with those rights.
    return checkPaths();
}

int HostServer::run() {
    // Returns after afterRound() has called loop_.stop(), which it does when a stop or drain is
    // complete or when the policy has ended.
    loop_.run();
    // Whoever is still there is cut off (a second stop, or the grace is over).
    for (auto& [id, session] : sessions_) session->cutOff();
    // No timer will fire again once the loop has ended, so the password checks are asked for their
    // summary one last time here.
    checks_.report(SteadyClock::now(), true);
    return 0;
}

// Called after every round, mostly with an empty action, which does nothing. Closing the listeners
// and saying goodbye are separate, so that new callers can be kept out while those already on play
// on.
void HostServer::carryOut(const StopAction& action, SteadyClock::time_point now) {
    if (action.closeListeners) {
        listener_.close();
        sshListener_.close();
        if (web_) web_->close();
    }
    if (action.sayGoodbye) {
        // stop() is followed by an entry in due_, and afterRound() works through that list right
        // after this call, so the sessions take their next step in the same pass.
        for (auto& [id, session] : sessions_) {
            session->stop("the host was stopped", kGoingDown, now);
            due_.push_back(id);
        }
        // The timer's handler is empty because the wake-up is all that is wanted: it brings about
        // a round, after which afterRound() asks stop_ whether the time is up. Without it an idle
        // loop could sleep past the end of the grace.
        graceOver_.at(now + seconds(options_.stopGrace));
    }
}

void HostServer::reportCollisions() {
    for (const auto& entries : accounts_->collisions()) {
        // Builds one readable list for each group: the first name opens with a quote, later ones
        // with "and", so three entries read "A" and "B" and "C". The collisions are only logged;
        // the host starts regardless.
        std::string names;
        for (const Account* a : entries)
            names += (names.empty() ? "\"" : " and \"") + a->name + "\"";
        log_.line("", kAccountFile + std::string(" holds ") + names +
                          ", which the game takes for one name; none of them can log in until "
                          "the sysop removes all but one (zarnhost account remove, with the "
                          "name as it is stored)");
    }
}

// Everything that should not happen inside a handler is done here, in a fixed order: stop or
// drain, step the woken sessions, sweep the closing links, set the timers, and last decide whether
// the host is finished.
void HostServer::afterRound() {
    auto now = SteadyClock::now();
    // A stop or a drain comes after the round, since a handler later in it may still use what
    // stopping closes.
    carryOut(std::exchange(pending_, {}), now);
    // Ends without stepping the sessions again; run() cuts off those that are left.
    if (stop_.mode() == StopPolicy::Mode::Ended) {
        loop_.stop();
        return;
    }
    // Stepping a session can wake others (the waiting line moves), which are stepped in turn.
    while (!due_.empty()) {
        // The list is taken out before it is worked through, since a step can add to due_ and
        // growing a vector while looping over it would break the loop. What is added meanwhile is
        // the next pass.
        std::vector<std::uint64_t> due = std::exchange(due_, {});
        // A session woken several times is stepped once a pass: 7, 3, 7 becomes 3, 7. Ids count up
        // in admit(), so earlier callers come first.
        std::sort(due.begin(), due.end());
        due.erase(std::unique(due.begin(), due.end()), due.end());
        for (std::uint64_t id : due) {
            // The id may belong to a session that has ended since it was woken, so it is looked up
            // again and skipped if gone.
            auto it = sessions_.find(id);
            if (it == sessions_.end()) continue;
            it->second->step(now);
            if (it->second->over()) sessions_.erase(it);
        }
    }
    // Comes after the stepping, so that links handed over by sessions in this pass are already
    // among those swept.
    farewells_.sweep(now);
    // The timer follows the state of the checks after each round: it is set to the next time
    // something is due and cancelled when nothing is.
    if (auto at = checks_.due(now)) {
        checksDue_.at(*at);
    } else {
        checksDue_.cancel();
    }
    control_->sweep(now);
    // Asked after the stepping and sweeping, so that the last caller's leaving counts in this
    // round and not only in some later one.
    if (stop_.over(now, sessions_.empty() && farewells_.empty())) loop_.stop();
    // The report timer is started only when something waits to be summed up, so a quiet host is
    // not woken every minute. After a report has run, this line starts it again if more has
    // gathered.
    if (!reports_.pending() && !reported()) reports_.at(now + kReportPeriod);
}

void HostServer::readSignals() {
    signalfd_siginfo info{};
    // Several signals can be waiting, so they are read until none is left; the descriptor does not
    // block, and the read then fails and ends the loop.
    while (::read(signalFd_, &info, sizeof info) == sizeof info) {
        const std::string number = std::to_string(info.ssi_signo);
        switch (meaningOf(static_cast<int>(info.ssi_signo))) {
            case SignalMeaning::Stop:
                // The mode is read before stop_.stop() below changes it, which is how a first
                // signal is told from a second.
                log_.line("", stop_.mode() == StopPolicy::Mode::Stopping
                                  ? "stopping at once on a second signal " + number
                                  : "stopping on signal " + number);
                // The action is only noted and merged with what is already pending, so two signals
                // in one round lose nothing. afterRound() carries it out.
                pending_ = pending_ | stop_.stop(SteadyClock::now());
                break;
            case SignalMeaning::Drain:
                if (stop_.mode() == StopPolicy::Mode::Serving)
                    log_.line("", "draining on signal " + number +
                                      ": no new callers, ending when the last has left");
                pending_ = pending_ | stop_.drain();
                break;
            case SignalMeaning::ReopenLog:
                reopenLog();
                break;
            case SignalMeaning::None:
                break;
        }
    }
}

void HostServer::reopenLog() {
    // There is no log file object when the log goes to standard error. The pointer is borrowed:
    // the server does not delete it.
    if (!logFile_) {
        log_.line("", "SIGHUP: the log goes to standard error, there is no log file to open again");
        return;
    }
    std::string error;
    if (logFile_->reopen(error)) {
        log_.line("", "log file " + logFile_->path() + " opened again");
    } else {
        log_.line("", error);
    }
}

// Answers a command from the control channel with the text to show. "who" only reads the sessions;
// "drain" takes the same path as the drain signal, through pending_.
std::string HostServer::answer(const std::string& command) {
    const auto now = SteadyClock::now();
    if (command == "who") {
        std::vector<CallerStatus> callers;
        for (const auto& [id, session] : sessions_) callers.push_back(session->status(now));
        const char* doing = stop_.mode() == StopPolicy::Mode::Serving    ? "serving"
                            : stop_.mode() == StopPolicy::Mode::Draining ? "draining"
                                                                         : "stopping";
        return whoReport(options_.gameDirectory, doing, callers);
    }
    if (command == "drain") {
        if (stop_.mode() == StopPolicy::Mode::Serving)
            log_.line("",
                      "draining at the sysop's command: no new callers, ending when the "
                      "last has left");
        pending_ = pending_ | stop_.drain();
        // Asked after drain(): any mode but Draining means that a stop was under way already and
        // goes on as it was.
        if (stop_.mode() != StopPolicy::Mode::Draining) return "The host is stopping already.\n";
        if (sessions_.empty()) return "Draining: nobody is on, so the host ends now.\n";
        // One session gives "the caller on it has left", three give "the last of the 3 callers on
        // it has left".
        return "Draining: no new callers; the host ends when " +
               (sessions_.size() == 1 ? std::string("the caller on it has left")
                                      : "the last of the " + std::to_string(sessions_.size()) +
                                            " callers on it has left") +
               ".\n";
    }
    return "zarnhost: unknown command " + command + "\n";
}

void HostServer::deliverAnswers() {
    auto now = SteadyClock::now();
    // Each answer is offered to the sessions in turn until one takes it. If the caller has gone
    // meanwhile, none does and the answer is dropped.
    for (const PasswordChecks::Answer& answer : checks_.settle(now))
        for (auto& [id, session] : sessions_)
            if (session->takeAnswer(answer, now)) {
                due_.push_back(id);
                break;
            }
}

// True when no source has anything left to sum up. It has to name the same sources as report():
// one missing here would not start the timer by itself.
bool HostServer::reported() const {
    return listener_.reported() && sshListener_.reported() && (!web_ || web_->reported()) &&
           connections_.empty() && checks_.reported();
}

void HostServer::report(SteadyClock::time_point now) {
    listener_.report(now);
    sshListener_.report(now);
    if (web_) web_->report(now);
    for (const auto& [none, count] : connections_.due(now))
        log_.line("", moreOf(count, "connection") + " in the last minute, not logged one by one");
    checks_.report(now);
}

// Counts afresh from the sessions on every call, so there are no counters to keep in step. The
// caller being judged is not in sessions_ yet, and refused links never enter it, so neither is
// counted.
std::optional<std::string> HostServer::refusal(const std::string& address) const {
    std::size_t fromAddress = 0, beforeGame = 0;
    for (const auto& [id, session] : sessions_) {
        if (session->address() == address) ++fromAddress;
        if (session->beforeGame()) ++beforeGame;
    }
    if (fromAddress >= kPerAddress) return std::string(kTooManyFromAddress);
    // An address with no session yet may use the whole room at the login; one that has a session
    // already is stopped kKeptForNewAddresses places earlier. A few addresses with many
    // connections thus cannot fill the last places.
    std::size_t room = fromAddress == 0 ? kBeforeGame : kBeforeGame - kKeptForNewAddresses;
    if (beforeGame >= room) return std::string(kTooManyAtLogin);
    return std::nullopt;
}

void HostServer::admit(std::unique_ptr<CallerLink> link) {
    auto now = SteadyClock::now();
    // Copied out because link is moved away below, while the log lines still need the peer.
    const std::string peer = link->peer(), address = link->address();
    // The empty key puts all connections under one count. Past the limit for the minute a
    // connection is served as usual but not logged singly, and its session is told so through
    // !logged.
    bool logged = connections_.note("", now);
    if (logged) log_.line(peer, std::string("connected (") + link->transport() + ")");
    if (auto message = refusal(address)) {
        if (logged)
            log_.line(peer, *message == kTooManyFromAddress
                                ? "refused: too many connections from this address"
                                : "refused: too many callers at the login");
        turnAway(std::move(link), *message);
        return;
    }
    // Ids are not used again, so an old one left in due_ cannot reach a later caller.
    std::uint64_t id = ++lastId_;
    sessions_.emplace(
        id, std::make_unique<CallerSession>(*context_, std::move(link), id, !logged, now));
    due_.push_back(id);
}

// An ssh caller is turned away on its socket, before any of the protocol is spoken: a refused
// connection costs the host no key exchange. The words go before the protocol's first line,
// where a client may show them.
void HostServer::acceptSsh(Accepted caller) {
    auto now = SteadyClock::now();
    // Noting the connection only when it is refused keeps the count right: an accepted caller is
    // noted in admit(), which also asks refusal() again.
    if (auto message = refusal(caller.address)) {
        if (connections_.note("", now)) {
            log_.line(caller.peer, "connected (ssh)");
            log_.line(caller.peer, *message == kTooManyFromAddress
                                       ? "refused: too many connections from this address"
                                       : "refused: too many callers at the login");
        }
        // Drops the blank line that the other transports show first, so the text starts at
        // "Vexmoor:" and still ends with its line break. The send does not wait; a caller whose
        // socket cannot take the line at once goes without it.
        std::string line = message->substr(message->find_first_not_of("\r\n"));
        ::send(caller.fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::close(caller.fd);
        return;
    }
    // From here the link has the socket, so it is not closed in this function on this path.
    admit(ssh_->link(*context_, std::move(caller)));
}

void HostServer::turnAway(std::unique_ptr<CallerLink> link, const std::string& message) {
    // The order matters: the words are queued, finish() marks them as the last, and only then does
    // farewells_ take the link. The deadline keeps a caller who does not read from holding it
    // open.
    link->send(message);
    link->finish();
    farewells_.add(std::move(link), SteadyClock::now() + kRefusalGrace);
}

}  // namespace vex::host
