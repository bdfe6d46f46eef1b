// The host's listening socket, watched on the host's loop: accepts callers and names them by
// address and port. When an accept fails (out of descriptors, most likely) the listener rests a
// moment before it tries again, and the failures are logged once a minute with a count.
#include "host/base/listener.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vex::host {
namespace {

// Connections the kernel holds until the loop accepts them: enough for a crowd that comes at
// once, which a short queue would make wait a second for each retry of its handshake.
constexpr int kBacklog = 256;

// The numeric address, and the address with the port ("[::1]:2323" for IPv6).
std::pair<std::string, std::string> names(const sockaddr_storage& addr, socklen_t len) {
    char host[NI_MAXHOST] = "?", serv[NI_MAXSERV] = "?";
    getnameinfo(reinterpret_cast<const sockaddr*>(&addr), len, host, sizeof host, serv, sizeof serv,
                NI_NUMERICHOST | NI_NUMERICSERV);
    if (addr.ss_family == AF_INET6) return {host, std::string("[") + host + "]:" + serv};
    return {host, std::string(host) + ":" + serv};
}

}  // namespace

Listener::Listener(HostLog& log, EventLoop& loop, std::function<void(Accepted)> onCaller)
    : log_(log),
      onCaller_(std::move(onCaller)),
      watch_(loop, [this](short) { acceptAll(); }),
      rest_(loop, [this] { watch_.watch(fd_, POLLIN); }),
      failures_(std::chrono::minutes(1), 1) {}

Listener::~Listener() {
    close();
}

bool Listener::open(const std::string& address, const std::string& port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    int rc = getaddrinfo(address.c_str(), port.c_str(), &hints, &found);
    if (rc != 0) {
        log_.line("", "cannot listen on " + address + ": " + gai_strerror(rc));
        return false;
    }
    std::string reason = "no usable address";
    for (addrinfo* a = found; a && fd_ < 0; a = a->ai_next) {
        int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) continue;
        int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, kBacklog) == 0) {
            fd_ = fd;
        } else {
            reason = std::strerror(errno);
            ::close(fd);
        }
    }
    freeaddrinfo(found);
    if (fd_ < 0) log_.line("", "cannot listen on " + address + " port " + port + ": " + reason);
    watch_.watch(fd_, POLLIN);
    return fd_ >= 0;
}

std::string Listener::name() const {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    return names(addr, len).second;
}

void Listener::close() {
    watch_.stop();
    rest_.cancel();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void Listener::report(std::chrono::steady_clock::time_point now) {
    for (const auto& [what, count] : failures_.due(now))
        log_.line("", "accept failed " + moreOf(count, "time") + " in the last minute: " + what);
}

void Listener::acceptAll() {
    for (int i = 0; i < 64 && fd_ >= 0; ++i) {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        int fd =
            ::accept4(fd_, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            auto now = std::chrono::steady_clock::now();
            std::string what = std::strerror(errno);
            if (failures_.note(what, now))
                log_.line("", "accept failed: " + what + " (trying again each second)");
            watch_.stop();
            rest_.at(now + kRest);
            return;
        }
        int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        auto [address, peer] = names(addr, len);
        onCaller_({fd, address, peer});
    }
}

}  // namespace vex::host
