// The host: one poll loop over the listener, the callers' sessions and the links being closed;
// callers who come while every game node is taken are told so and let go.
#include "host/host_server.h"

#include <dirent.h>
#include <limits.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/telnet_link.h"

namespace vex::host {
namespace {

using std::chrono::seconds;

constexpr auto kCloseGrace = seconds(10);
constexpr auto kRefusalGrace = seconds(3);
constexpr int kTickMs = 200;

constexpr char kBusyText[] =
    "\r\nVexmoor: another caller is playing right now. Please try again in a few minutes.\r\n";

}  // namespace

std::string doorBesideHost() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "zarn";
    std::string self(buf, static_cast<std::size_t>(n));
    std::size_t slash = self.rfind('/');
    return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/zarn";
}

HostServer::HostServer(HostOptions options, std::ostream& log)
    : options_(std::move(options)),
      log_(log),
      listener_(log_),
      context_{options_, log_, slots_, [this](std::unique_ptr<CallerLink> link) {
                   farewells_.add(std::move(link), SteadyClock::now() + kCloseGrace);
               }} {
    if (options_.door.empty()) options_.door = doorBesideHost();
}

HostServer::~HostServer() {
    sessions_.clear();
    if (signalFd_ >= 0) ::close(signalFd_);
}

bool HostServer::listen() {
    if (::access(options_.door.c_str(), X_OK) != 0) {
        log_.line("", "cannot run the game program " + options_.door + ": " + std::strerror(errno));
        return false;
    }
    if (DIR* d = ::opendir(options_.gameDirectory.c_str())) {
        ::closedir(d);
    } else {
        log_.line("", "cannot open the game directory " + options_.gameDirectory + ": " +
                          std::strerror(errno));
        return false;
    }
    if (!listener_.open(options_.address, options_.port)) return false;

    sigset_t mask;
    sigemptyset(&mask);
    for (int sig : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&mask, sig);
    sigprocmask(SIG_BLOCK, &mask, nullptr);
    signalFd_ = signalfd(-1, &mask, SFD_NONBLOCK | SFD_CLOEXEC);
    signal(SIGPIPE, SIG_IGN);

    log_.line("", "listening on " + listener_.name() + ", game " + options_.gameDirectory + ", " +
                      std::to_string(options_.minutes) + " minutes per caller");
    return true;
}

int HostServer::run() {
    while (!(stopping_ && sessions_.empty() && farewells_.empty())) {
        PollSet poll;
        poll.watch(signalFd_, POLLIN, [this](short) { readSignals(); });
        listener_.watch(poll, [this](Accepted caller) { admit(std::move(caller)); });
        for (auto& session : sessions_) session->watch(poll);
        farewells_.watch(poll);
        std::string error;
        if (!poll.wait(kTickMs, error)) {
            log_.line("", error);
            return 1;
        }
        auto now = SteadyClock::now();
        for (auto& session : sessions_) session->step(now);
        std::erase_if(sessions_, [](const auto& session) { return session->over(); });
        farewells_.sweep(now);
    }
    return 0;
}

void HostServer::readSignals() {
    signalfd_siginfo info{};
    while (::read(signalFd_, &info, sizeof info) == sizeof info) {
        if (info.ssi_signo == SIGCHLD || stopping_) continue;
        stopping_ = true;
        log_.line("", "stopping on signal " + std::to_string(info.ssi_signo));
        listener_.close();
        for (auto& session : sessions_) session->stop("the host was stopped");
    }
}

void HostServer::admit(Accepted caller) {
    log_.line(caller.peer, "connected");
    auto link = std::make_unique<TelnetLink>(caller.fd, caller.address, caller.peer);
    int node = slots_.claim();
    if (node == 0) {
        log_.line(caller.peer, "refused: another caller is playing");
        turnAway(std::move(link), kBusyText);
        return;
    }
    sessions_.push_back(std::make_unique<CallerSession>(context_, std::move(link), node));
}

void HostServer::turnAway(std::unique_ptr<CallerLink> link, const std::string& message) {
    link->send(message);
    link->finish();
    farewells_.add(std::move(link), SteadyClock::now() + kRefusalGrace);
}

}  // namespace vex::host
