// The sysop's way into the running host: the Unix socket ZARNHOST.CTL in the game directory,
// which only the host's own user and root may use. A client sends one command line ("who",
// "drain") and reads the answer up to the end of the connection.
#include "host/control/control_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vex::host {
namespace {

// A command is one short line.
constexpr std::size_t kLongestCommand = 64;

sockaddr_un addressOf(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    path.copy(addr.sun_path, sizeof addr.sun_path - 1);
    return addr;
}

// Whether the connected client runs as this host's user or as root.
bool mayAsk(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
    return peer.uid == 0 || peer.uid == ::geteuid();
}

}  // namespace

std::string socketPathIn(int dirFd, const std::string& name) {
    return "/proc/self/fd/" + std::to_string(dirFd) + "/" + name;
}

ControlSocket::ControlSocket(EventLoop& loop, HostLog& log, Answer answer)
    : loop_(loop),
      log_(log),
      answer_(std::move(answer)),
      listening_(loop, [this](short) { accept(); }),
      due_(loop, [] {}) {}

ControlSocket::~ControlSocket() {
    for (Client& c : clients_) done(c);
    listening_.stop();
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(path_.c_str());
}

bool ControlSocket::open(const std::string& gameDirectory, std::string& error) {
    path_ = gameDirectory + "/" + kControlSocketName;
    auto fail = [&]() {
        error = "cannot make the control socket " + path_ + ": " + std::strerror(errno);
        return false;
    };
    int dir = ::open(gameDirectory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return fail();
    const std::string bound = socketPathIn(dir, kControlSocketName);
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(path_.c_str());
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const sockaddr_un addr = addressOf(bound);
    // Whoever connects is checked all the same; the mode keeps others from even trying.
    bool made = fd_ >= 0 &&
                ::bind(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 &&
                ::chmod(bound.c_str(), 0600) == 0 && ::listen(fd_, kClients) == 0;
    const int reason = errno;
    ::close(dir);
    if (made) {
        listening_.watch(fd_, POLLIN);
        return true;
    }
    errno = reason;
    fail();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return false;
}

void ControlSocket::done(Client& c) {
    if (c.watch) c.watch->stop();
    if (c.fd >= 0) ::close(c.fd);
    c.fd = -1;
}

void ControlSocket::sweep(std::chrono::steady_clock::time_point now) {
    for (Client& c : clients_)
        if (now >= c.deadline) done(c);
    std::erase_if(clients_, [](const Client& c) { return c.fd < 0; });
    if (clients_.empty()) {
        due_.cancel();
        return;
    }
    auto earliest = clients_.front().deadline;
    for (const Client& c : clients_) earliest = std::min(earliest, c.deadline);
    due_.at(earliest);
}

void ControlSocket::accept() {
    for (;;) {
        int fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        if (clients_.size() >= static_cast<std::size_t>(kClients)) {
            ::close(fd);
            continue;
        }
        Client& c = clients_.emplace_back();
        c.fd = fd;
        c.deadline = std::chrono::steady_clock::now() + kClientTime;
        c.allowed = mayAsk(fd);
        c.watch = std::make_unique<IoWatch>(loop_, [this, &c](short revents) {
            if (!serve(c, revents)) {
                done(c);
            } else if (c.answered) {
                c.watch->watch(c.fd, POLLOUT);
            }
        });
        c.watch->watch(fd, POLLIN);
    }
}

bool ControlSocket::serve(Client& c, short revents) {
    if (!c.answered) {
        char buf[kLongestCommand];
        ssize_t n = ::read(c.fd, buf, sizeof buf);
        if (n < 0) return errno == EAGAIN || errno == EINTR;
        c.in.append(buf, static_cast<std::size_t>(n));
        std::size_t end = c.in.find('\n');
        if (end == std::string::npos && n > 0 && c.in.size() < kLongestCommand) return true;
        std::string command = c.in.substr(0, end);
        if (!command.empty() && command.back() == '\r') command.pop_back();
        // The refusal comes once the command is read, so that closing sends it whole.
        if (c.allowed) {
            c.out = answer_(command);
        } else {
            c.out = "zarnhost: only the host's own user and root may ask\n";
            log_.line("", "refused a control connection from another user");
        }
        c.answered = true;
        ::shutdown(c.fd, SHUT_RD);
        // Sent at once as far as it goes: an answer is short, and the host may end right after
        // it (a drain with nobody on).
    } else if (revents & (POLLERR | POLLHUP)) {
        return false;
    }
    ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
    if (n < 0) return errno == EAGAIN || errno == EINTR;
    c.out.erase(0, static_cast<std::size_t>(n));
    return !c.out.empty();
}

}  // namespace vex::host
