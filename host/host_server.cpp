// The telnet host: listens, serves one caller at a time through the login questions and the
// game, turns away callers who come while another plays, and logs every connection.
#include "host/host_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "host/caller_details.h"

namespace vex::host {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

// Output waiting for a slow caller, and keys waiting for a busy door, before the host stops
// reading from the other side.
constexpr std::size_t kOutLimit = 64 * 1024;
constexpr std::size_t kToDoorLimit = 4096;
constexpr auto kLoginIdle = seconds(120);
constexpr auto kLoginLimit = minutes(5);
constexpr auto kStallLimit = seconds(60);
constexpr auto kHangUpGrace = seconds(5);
constexpr auto kCloseGrace = seconds(10);
constexpr auto kRefusalGrace = seconds(3);
constexpr auto kPastTime = minutes(5);
constexpr std::size_t kMaxRefusals = 32;
constexpr int kTickMs = 200;

constexpr char kBusyText[] =
    "\r\nVexmoor: another caller is playing right now. Please try again in a few minutes.\r\n";

std::string timestamp() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    return buf;
}

std::string peerName(const sockaddr_storage& addr, socklen_t len) {
    char host[NI_MAXHOST] = "?", serv[NI_MAXSERV] = "?";
    getnameinfo(reinterpret_cast<const sockaddr*>(&addr), len, host, sizeof host, serv, sizeof serv,
                NI_NUMERICHOST | NI_NUMERICSERV);
    if (addr.ss_family == AF_INET6) return std::string("[") + host + "]:" + serv;
    return std::string(host) + ":" + serv;
}

}  // namespace

std::string doorBesideHost() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "zarn";
    std::string self(buf, static_cast<std::size_t>(n));
    std::size_t slash = self.rfind('/');
    return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/zarn";
}

CallerConnection::CallerConnection(int socket, std::string name)
    : fd(socket), peer(std::move(name)) {
    connected = lastInput = lastSent = SteadyClock::now();
    telnet.negotiate();
    telnet.send(login.start());
}

CallerConnection::~CallerConnection() {
    closeSocket();
}

void CallerConnection::closeSocket() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    telnet.outgoing().clear();
}

HostServer::HostServer(HostOptions options, std::ostream& log)
    : options_(std::move(options)), log_(log) {
    if (options_.door.empty()) options_.door = doorBesideHost();
}

HostServer::~HostServer() {
    caller_.reset();
    for (Refusal& r : refusals_) ::close(r.fd);
    if (listenFd_ >= 0) ::close(listenFd_);
    if (signalFd_ >= 0) ::close(signalFd_);
}

void HostServer::logLine(const std::string& peer, const std::string& text) {
    log_ << "zarnhost: " << timestamp() << ' ' << (peer.empty() ? "" : peer + " ") << text
         << std::endl;
}

bool HostServer::listen() {
    if (::access(options_.door.c_str(), X_OK) != 0) {
        logLine("", "cannot run the game program " + options_.door + ": " + std::strerror(errno));
        return false;
    }
    if (DIR* d = ::opendir(options_.gameDirectory.c_str())) {
        ::closedir(d);
    } else {
        logLine("", "cannot open the game directory " + options_.gameDirectory + ": " +
                        std::strerror(errno));
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    int rc = getaddrinfo(options_.address.c_str(), options_.port.c_str(), &hints, &found);
    if (rc != 0) {
        logLine("", "cannot listen on " + options_.address + ": " + gai_strerror(rc));
        return false;
    }
    std::string reason = "no usable address";
    for (addrinfo* a = found; a && listenFd_ < 0; a = a->ai_next) {
        int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) continue;
        int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 16) == 0) {
            listenFd_ = fd;
        } else {
            reason = std::strerror(errno);
            ::close(fd);
        }
    }
    freeaddrinfo(found);
    if (listenFd_ < 0) {
        logLine("",
                "cannot listen on " + options_.address + " port " + options_.port + ": " + reason);
        return false;
    }

    sigset_t mask;
    sigemptyset(&mask);
    for (int sig : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&mask, sig);
    sigprocmask(SIG_BLOCK, &mask, nullptr);
    signalFd_ = signalfd(-1, &mask, SFD_NONBLOCK | SFD_CLOEXEC);
    signal(SIGPIPE, SIG_IGN);

    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    logLine("", "listening on " + peerName(addr, len) + ", game " + options_.gameDirectory + ", " +
                    std::to_string(options_.minutes) + " minutes per caller");
    return true;
}

int HostServer::run() {
    std::vector<pollfd> fds;
    while (!(stopping_ && !caller_ && refusals_.empty())) {
        fds.clear();
        fds.push_back({signalFd_, POLLIN, 0});
        std::size_t listenAt = fds.size();
        if (listenFd_ >= 0) fds.push_back({listenFd_, POLLIN, 0});
        std::size_t callerAt = fds.size();
        if (caller_ && caller_->fd >= 0) {
            CallerConnection& c = *caller_;
            short events = 0;
            std::size_t out = c.telnet.outgoing().size();
            using S = CallerConnection::Stage;
            if ((c.stage == S::Login && out < kOutLimit) || c.stage == S::Closing ||
                (c.stage == S::Playing && c.toDoor.size() < kToDoorLimit && out < kOutLimit))
                events |= POLLIN;
            if (out > 0) events |= POLLOUT;
            fds.push_back({c.fd, events, 0});
        }
        std::size_t doorAt = fds.size();
        if (caller_ && caller_->door && caller_->door->terminal() >= 0) {
            CallerConnection& c = *caller_;
            short events = 0;
            if (c.stage != CallerConnection::Stage::Playing ||
                c.telnet.outgoing().size() < kOutLimit)
                events |= POLLIN;
            if (!c.toDoor.empty()) events |= POLLOUT;
            fds.push_back({c.door->terminal(), events, 0});
        }
        std::size_t refusalsAt = fds.size();
        for (const Refusal& r : refusals_)
            fds.push_back({r.fd, static_cast<short>(POLLIN | (r.out.empty() ? 0 : POLLOUT)), 0});

        int n = ::poll(fds.data(), fds.size(), kTickMs);
        if (n < 0 && errno != EINTR) {
            logLine("", std::string("poll failed: ") + std::strerror(errno));
            return 1;
        }

        if (fds[0].revents & POLLIN) {
            signalfd_siginfo info{};
            while (::read(signalFd_, &info, sizeof info) == sizeof info) {
                if (info.ssi_signo != SIGCHLD && !stopping_) {
                    stopping_ = true;
                    logLine("", "stopping on signal " + std::to_string(info.ssi_signo));
                    if (listenFd_ >= 0) ::close(listenFd_);
                    listenFd_ = -1;
                    if (caller_) callerGone("the host was stopped");
                }
            }
        }
        if (listenAt < fds.size() && fds[listenAt].fd == listenFd_ && listenFd_ >= 0 &&
            (fds[listenAt].revents & POLLIN))
            acceptCallers();
        if (callerAt < doorAt && caller_ && caller_->fd == fds[callerAt].fd) {
            short ev = fds[callerAt].revents;
            if (ev & (POLLIN | POLLHUP | POLLERR)) readCaller();
            if (caller_ && caller_->fd >= 0 && (ev & POLLOUT)) writeCaller();
        }
        if (doorAt < refusalsAt && caller_ && caller_->door &&
            caller_->door->terminal() == fds[doorAt].fd) {
            short ev = fds[doorAt].revents;
            if (ev & (POLLIN | POLLHUP | POLLERR)) readDoor();
            if (caller_ && caller_->door && caller_->door->terminal() >= 0 && (ev & POLLOUT))
                writeDoor();
        }
        for (std::size_t i = refusals_.size(); i-- > 0;) {
            std::size_t at = refusalsAt + i;
            serveRefusals(at < fds.size() && fds[at].fd == refusals_[i].fd && fds[at].revents, i);
        }
        checkDoor();
        checkTimers();
    }
    return 0;
}

void HostServer::acceptCallers() {
    for (int i = 0; i < 64; ++i) {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len,
                           SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                logLine("", std::string("accept failed: ") + std::strerror(errno));
            return;
        }
        int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        std::string peer = peerName(addr, len);
        logLine(peer, "connected");
        if (caller_) {
            refuse(fd, peer);
        } else {
            caller_ = std::make_unique<CallerConnection>(fd, peer);
            writeCaller();
        }
    }
}

void HostServer::refuse(int fd, const std::string& peer) {
    if (refusals_.size() >= kMaxRefusals) {
        logLine(peer, "refused: another caller is playing (closed at once, too many waiting)");
        ::close(fd);
        return;
    }
    logLine(peer, "refused: another caller is playing");
    refusals_.push_back({fd, peer, kBusyText, false, SteadyClock::now() + kRefusalGrace});
    serveRefusals(true, refusals_.size() - 1);
}

// Sends the busy message, closes the sending side, and reads (and drops) whatever the client
// still sends until it closes too, so that the message is not lost to a reset.
void HostServer::serveRefusals(bool ready, std::size_t index) {
    Refusal& r = refusals_[index];
    bool done = SteadyClock::now() > r.deadline;
    if (ready && !done) {
        if (!r.out.empty()) {
            ssize_t n = ::send(r.fd, r.out.data(), r.out.size(), MSG_NOSIGNAL);
            if (n > 0) r.out.erase(0, static_cast<std::size_t>(n));
            if (n < 0 && errno != EAGAIN && errno != EINTR) done = true;
        }
        if (r.out.empty() && !r.shut) {
            ::shutdown(r.fd, SHUT_WR);
            r.shut = true;
        }
        char buf[4096];
        for (;;) {
            ssize_t n = ::recv(r.fd, buf, sizeof buf, 0);
            if (n > 0) continue;
            if (n == 0 || (errno != EAGAIN && errno != EINTR)) done = true;
            break;
        }
    }
    if (done) {
        ::close(r.fd);
        refusals_.erase(refusals_.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

void HostServer::readCaller() {
    CallerConnection& c = *caller_;
    char buf[16384];
    ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) {
        if (c.stage == CallerConnection::Stage::Closing) {
            finishCaller();
        } else {
            callerGone(n == 0 ? "the caller hung up"
                              : std::string("the line failed: ") + std::strerror(errno));
        }
        return;
    }
    c.lastInput = SteadyClock::now();
    if (c.stage == CallerConnection::Stage::Closing) return;
    bool wasEmpty = c.telnet.outgoing().empty();
    c.telnet.receive(std::string_view(buf, static_cast<std::size_t>(n)));
    if (c.telnet.failed()) {
        callerGone("the client broke the telnet protocol");
        return;
    }
    std::string& data = c.telnet.data();
    if (c.stage == CallerConnection::Stage::Login) {
        c.telnet.send(c.login.feed(data));
        data.clear();
        if (wasEmpty) c.lastSent = SteadyClock::now();
        if (c.login.refused()) {
            close("the names given were not usable");
        } else if (c.login.done()) {
            c.toDoor = keysForGame(std::move(c.login.rest()));
            startDoor();
        }
    } else {
        c.toDoor += keysForGame(std::move(data));
        data.clear();
        if (caller_->door && caller_->door->terminal() >= 0) writeDoor();
    }
    if (caller_ && caller_->fd >= 0) writeCaller();
}

void HostServer::writeCaller() {
    CallerConnection& c = *caller_;
    std::string& out = c.telnet.outgoing();
    while (!out.empty()) {
        ssize_t n = ::send(c.fd, out.data(), out.size(), MSG_NOSIGNAL);
        if (n > 0) {
            out.erase(0, static_cast<std::size_t>(n));
            c.lastSent = SteadyClock::now();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        callerGone(std::string("the line failed: ") + std::strerror(errno));
        return;
    }
    if (c.stage == CallerConnection::Stage::Closing) ::shutdown(c.fd, SHUT_WR);
}

void HostServer::readDoor() {
    CallerConnection& c = *caller_;
    DoorProcess& door = *c.door;
    bool relay = c.stage == CallerConnection::Stage::Playing;
    bool wasEmpty = c.telnet.outgoing().empty();
    char buf[16384];
    // Everything the door has written goes out together, so that a screen leaves in one send.
    std::string chunk;
    while (chunk.size() < kOutLimit) {
        ssize_t n = ::read(door.terminal(), buf, sizeof buf);
        if (n > 0) {
            if (relay) chunk.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        door.closeTerminal();  // EIO: the door has let go of its terminal
        break;
    }
    if (relay && !chunk.empty()) {
        c.telnet.send(chunk);
        if (wasEmpty) c.lastSent = SteadyClock::now();
        writeCaller();
    }
}

void HostServer::writeDoor() {
    CallerConnection& c = *caller_;
    while (!c.toDoor.empty()) {
        ssize_t n = ::write(c.door->terminal(), c.toDoor.data(), c.toDoor.size());
        if (n > 0) {
            c.toDoor.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        c.toDoor.clear();  // the terminal is gone; its reader notices
        return;
    }
}

void HostServer::startDoor() {
    CallerConnection& c = *caller_;
    const CallerDetails& who = c.login.details();
    logLine(c.peer, "caller " + trimmed(who.firstName) + " " + trimmed(who.lastName) +
                        (who.colour ? ", colour" : ", no colour"));
    c.door = std::make_unique<DoorProcess>(options_.door, options_.gameDirectory,
                                           dropFileFor(who, options_.minutes));
    if (!c.door->started()) {
        logLine(c.peer, "the game could not be started: " + c.door->error());
        c.telnet.send("\r\nSorry, the game cannot be started right now.\r\n");
        c.door.reset();
        close("the game could not be started");
        return;
    }
    logLine(c.peer, "game started, process " + std::to_string(c.door->pid()));
    c.stage = CallerConnection::Stage::Playing;
    c.deadline = SteadyClock::now() + minutes(options_.minutes) + kPastTime;
}

void HostServer::callerGone(const std::string& why) {
    CallerConnection& c = *caller_;
    if (c.outcome.empty()) c.outcome = why;
    c.closeSocket();
    c.stage = CallerConnection::Stage::Ending;
    if (c.door && !c.door->ended()) {
        c.door->hangUp();
        c.deadline = SteadyClock::now() + kHangUpGrace;
    }
}

void HostServer::close(const std::string& why) {
    CallerConnection& c = *caller_;
    if (c.outcome.empty()) c.outcome = why;
    c.stage = CallerConnection::Stage::Closing;
    c.deadline = SteadyClock::now() + kCloseGrace;
    writeCaller();
}

void HostServer::checkDoor() {
    if (!caller_ || !caller_->door) return;
    CallerConnection& c = *caller_;
    if (!c.door->reap()) return;
    if (c.door->terminal() >= 0) {
        readDoor();
        if (!caller_) return;
        c.door->closeTerminal();
    }
    if (c.stage == CallerConnection::Stage::Playing) {
        close("the game ended");
    } else if (c.stage == CallerConnection::Stage::Ending) {
        finishCaller();
    }
}

void HostServer::checkTimers() {
    auto now = SteadyClock::now();
    for (std::size_t i = refusals_.size(); i-- > 0;)
        if (now > refusals_[i].deadline) serveRefusals(false, i);
    if (!caller_) return;
    CallerConnection& c = *caller_;
    using S = CallerConnection::Stage;
    bool stalled = !c.telnet.outgoing().empty() && now - c.lastSent > kStallLimit;
    switch (c.stage) {
        case S::Login:
            if (stalled) {
                callerGone("the caller stopped reading");
            } else if (now - c.lastInput > kLoginIdle) {
                c.telnet.send("\r\nNo key for two minutes. Goodbye.\r\n");
                close("idle at the login questions");
            } else if (now - c.connected > kLoginLimit) {
                c.telnet.send("\r\nThat took too long. Goodbye.\r\n");
                close("too long at the login questions");
            }
            break;
        case S::Playing:
            if (stalled) {
                callerGone("the caller stopped reading");
            } else if (now > c.deadline) {
                callerGone("the game ran past the caller's time");
            }
            break;
        case S::Closing:
            if (now > c.deadline) finishCaller();
            break;
        case S::Ending:
            if (!c.door || c.door->ended()) {
                finishCaller();
            } else if (now > c.deadline) {
                c.door->kill();
                c.deadline = now + kHangUpGrace;
            }
            break;
    }
}

void HostServer::finishCaller() {
    CallerConnection& c = *caller_;
    std::string text = "closed: " + (c.outcome.empty() ? std::string("done") : c.outcome);
    if (c.door && c.door->ended()) text += ", game exit code " + std::to_string(c.door->exitCode());
    logLine(c.peer, text);
    caller_.reset();
}

}  // namespace vex::host
