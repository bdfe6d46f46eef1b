// The host: one poll loop over the listeners (telnet, and ssh when asked for), the web page's
// server, the callers' sessions, the password worker and the links being closed. It checks its
// game and door at start-up, limits the callers at the login per address and overall, and sums
// up floods in its log.
#include "host/host_server.h"

#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/telnet/telnet_link.h"

namespace vex::host {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

constexpr auto kRefusalGrace = seconds(3);
constexpr int kTickMs = 200;
// Connections logged one by one each minute; the rest are counted.
constexpr int kConnectionLines = 20;

constexpr char kTooManyFromAddress[] =
    "\r\nVexmoor: too many connections from your address. Please try again later.\r\n";
constexpr char kTooManyAtLogin[] =
    "\r\nVexmoor: too many callers are logging in right now. Please try again in a few "
    "minutes.\r\n";

std::optional<std::string> absolute(const std::string& path) {
    char buf[PATH_MAX];
    if (!::realpath(path.c_str(), buf)) return std::nullopt;
    return std::string(buf);
}

// path taken from the directory of the running zarnhost ("zarn": the game beside it).
std::string besideHost(const std::string& path) {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return path;
    std::string self(buf, static_cast<std::size_t>(n));
    std::size_t slash = self.rfind('/');
    return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/" + path;
}

}  // namespace

HostServer::HostServer(HostOptions options, std::ostream& log)
    : options_(std::move(options)),
      log_(log),
      listener_(log_),
      sshListener_(log_),
      slots_(options_.shared ? options_.callers : 1),
      checks_(passwords_, guesses_, log_),
      connections_(minutes(1), kConnectionLines) {
    if (options_.door.empty()) options_.door = besideHost("zarn");
    if (options_.web.root.empty()) options_.web.root = besideHost("../share/vexmoor/web");
}

HostServer::~HostServer() {
    sessions_.clear();
    if (signalFd_ >= 0) ::close(signalFd_);
}

bool HostServer::checkPaths() {
    auto game = absolute(options_.gameDirectory);
    struct stat st {};
    std::string problem;
    if (!game || ::stat(game->c_str(), &st) != 0) {
        problem = std::strerror(errno);
    } else if (!S_ISDIR(st.st_mode)) {
        problem = "not a directory";
    }
    if (!problem.empty()) {
        log_.line("", "cannot open the game directory " + options_.gameDirectory + ": " + problem);
        return false;
    }
    // A relative door is found from where zarnhost was started, not from the game directory.
    auto door = absolute(options_.door);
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

bool HostServer::listen() {
    if (!checkPaths()) return false;
    std::string error;
    nodes_.emplace(options_.gameDirectory);
    accounts_.emplace(options_.gameDirectory);
    if (!nodes_->prepare(error) || !accounts_->refresh(error)) {
        log_.line("", error);
        return false;
    }
    reportCollisions();
    context_.emplace(HostContext{options_, log_, slots_, *nodes_, *accounts_, checks_, farewells_});
    if (!listener_.open(options_.address, options_.port)) return false;
    if (!options_.sshPort.empty()) {
        ssh_.emplace();
        if (!ssh_->open(options_.gameDirectory, error)) {
            log_.line("", error);
            return false;
        }
        if (!sshListener_.open(options_.address, options_.sshPort)) return false;
    }
    if (!options_.web.port.empty()) {
        web_.emplace(options_.web, options_.gameDirectory + "/SCORES.DAT", log_);
        if (!web_->open(options_.address)) return false;
    }

    sigset_t mask;
    sigemptyset(&mask);
    for (int sig : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&mask, sig);
    sigprocmask(SIG_BLOCK, &mask, nullptr);
    signalFd_ = signalfd(-1, &mask, SFD_NONBLOCK | SFD_CLOEXEC);
    signal(SIGPIPE, SIG_IGN);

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

int HostServer::run() {
    while (!(stopping_ && sessions_.empty() && farewells_.empty())) {
        PollSet poll;
        poll.watch(signalFd_, POLLIN, [this](short) { readSignals(); });
        poll.watch(checks_.fd(), POLLIN, [this](short) { deliverAnswers(); });
        listener_.watch(poll, SteadyClock::now(), [this](Accepted caller) {
            admit(std::make_unique<TelnetLink>(caller.fd, caller.address, caller.peer));
        });
        sshListener_.watch(poll, SteadyClock::now(),
                           [this](Accepted caller) { admit(ssh_->link(*context_, caller)); });
        if (web_)
            web_->watch(poll, SteadyClock::now(),
                        [this](std::unique_ptr<CallerLink> link) { admit(std::move(link)); });
        for (auto& session : sessions_) session->watch(poll);
        farewells_.watch(poll);
        std::string error;
        if (!poll.wait(timeout(), error)) {
            log_.line("", error);
            return 1;
        }
        auto now = SteadyClock::now();
        // A signal's stop comes after the round, since a handler later in it may still use
        // what stopping closes.
        if (stopping_ && listener_.isOpen()) {
            listener_.close();
            sshListener_.close();
            if (web_) web_->close();
            for (auto& session : sessions_) session->stop("the host was stopped", now);
        }
        checks_.pump(now);
        for (auto& session : sessions_) session->step(now);
        std::erase_if(sessions_, [](const auto& session) { return session->over(); });
        farewells_.sweep(now);
        report(now);
    }
    checks_.report(SteadyClock::now(), true);
    return 0;
}

int HostServer::timeout() const {
    auto now = SteadyClock::now();
    auto at = now + std::chrono::milliseconds(kTickMs);
    if (auto due = checks_.due(now)) at = std::min(at, *due);
    for (const auto& session : sessions_)
        if (auto due = session->due()) at = std::min(at, *due);
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(at - now).count();
    return static_cast<int>(std::max<decltype(wait)>(wait, 0));
}

void HostServer::readSignals() {
    signalfd_siginfo info{};
    while (::read(signalFd_, &info, sizeof info) == sizeof info) {
        if (info.ssi_signo == SIGCHLD || stopping_) continue;
        stopping_ = true;
        log_.line("", "stopping on signal " + std::to_string(info.ssi_signo));
    }
}

void HostServer::deliverAnswers() {
    auto now = SteadyClock::now();
    for (const PasswordChecks::Answer& answer : checks_.settle(now))
        for (auto& session : sessions_)
            if (session->takeAnswer(answer, now)) break;
}

void HostServer::reportCollisions() {
    for (const auto& entries : accounts_->collisions()) {
        std::string names;
        for (const Account* a : entries)
            names += (names.empty() ? "\"" : " and \"") + a->name + "\"";
        log_.line("", kAccountFile + std::string(" holds ") + names +
                          ", which the game takes for one name; none of them can log in until "
                          "the sysop removes all but one (zarnhost account remove, with the "
                          "name as it is stored)");
    }
}

void HostServer::report(SteadyClock::time_point now) {
    listener_.report(now);
    sshListener_.report(now);
    if (web_) web_->report(now);
    for (const auto& [none, count] : connections_.due(now))
        log_.line("", moreOf(count, "connection") + " in the last minute, not logged one by one");
    checks_.report(now);
}

void HostServer::admit(std::unique_ptr<CallerLink> link) {
    auto now = SteadyClock::now();
    const std::string peer = link->peer(), address = link->address();
    bool logged = connections_.note("", now);
    if (logged) log_.line(peer, std::string("connected (") + link->transport() + ")");
    auto fromAddress = std::count_if(sessions_.begin(), sessions_.end(),
                                     [&](const auto& s) { return s->address() == address; });
    auto beforeGame = std::count_if(sessions_.begin(), sessions_.end(),
                                    [](const auto& s) { return s->beforeGame(); });
    if (static_cast<std::size_t>(fromAddress) >= kPerAddress) {
        if (logged) log_.line(peer, "refused: too many connections from this address");
        turnAway(std::move(link), kTooManyFromAddress);
    } else if (static_cast<std::size_t>(beforeGame) >= kBeforeGame) {
        if (logged) log_.line(peer, "refused: too many callers at the login");
        turnAway(std::move(link), kTooManyAtLogin);
    } else {
        sessions_.push_back(
            std::make_unique<CallerSession>(*context_, std::move(link), ++lastId_, !logged, now));
    }
}

void HostServer::turnAway(std::unique_ptr<CallerLink> link, const std::string& message) {
    link->send(message);
    link->finish();
    farewells_.add(std::move(link), SteadyClock::now() + kRefusalGrace);
}

}  // namespace vex::host
