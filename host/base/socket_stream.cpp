// A caller's connected socket, watched on the host's loop: reads a bounded amount at a time,
// queues what is to go out and sends it as the socket takes it, closes in order, and tells when
// the line is gone.
#include "host/base/socket_stream.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vex::host {

SocketStream::SocketStream(EventLoop& loop, int fd, std::function<void()> onInput,
                           std::function<void()> onChange)
    : watch_(loop,
             [this](short revents) {
                 // Output goes first, and a failed send in flush() closes the line, so fd_ is
                 // tested again before input is read.
                 if (revents & POLLOUT) {
                     flush();
                     onChange_();
                 }
                 if (fd_ >= 0 && (revents & POLLIN)) onInput_();
             }),
      fd_(fd),
      onInput_(std::move(onInput)),
      onChange_(std::move(onChange)),
      lastSent_(std::chrono::steady_clock::now()) {
    rewatch();
}

SocketStream::~SocketStream() {
    watch_.stop();
    if (fd_ >= 0) ::close(fd_);
}

void SocketStream::rewatch() {
    // Room is asked for only while bytes wait: an idle socket nearly always has room, and poll
    // would return at once in every round.
    watch_.watch(fd_, static_cast<short>(POLLIN | (out_.empty() ? 0 : POLLOUT)));
}

void SocketStream::drop(std::string why) {
    // The watch ends before the close, since the kernel may give the same descriptor number to the
    // next connection.
    watch_.stop();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    out_.clear();
    if (reason_.empty()) reason_ = std::move(why);
}

std::size_t SocketStream::read(std::string& into) {
    if (fd_ < 0) return 0;
    char buf[kReadLimit];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    // Nothing to read yet is no hang-up: 0 comes back with the line still up, and gone() tells the
    // two apart.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
    if (n <= 0) {
        drop(n == 0 ? "the caller hung up"
                    : std::string("the line failed: ") + std::strerror(errno));
        return 0;
    }
    into.append(buf, static_cast<std::size_t>(n));
    return static_cast<std::size_t>(n);
}

void SocketStream::send(std::string_view bytes) {
    if (fd_ < 0 || shut_) return;
    bool wasEmpty = out_.empty();
    out_.append(bytes);
    // The clock restarts when a queue begins, so that lastSent() does not count the quiet before
    // it.
    if (wasEmpty) lastSent_ = std::chrono::steady_clock::now();
    flush();
}

void SocketStream::flush() {
    // With 10000 bytes queued and 6000 taken, 4000 stay; if the next send gets EAGAIN, rewatch()
    // asks for POLLOUT.
    while (fd_ >= 0 && !out_.empty()) {
        ssize_t n = ::send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL);
        if (n > 0) {
            out_.erase(0, static_cast<std::size_t>(n));
            lastSent_ = std::chrono::steady_clock::now();
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            drop(std::string("the line failed: ") + std::strerror(errno));
            return;
        }
    }
    // Only the sending side closes, after the last queued byte; reading goes on so that the
    // caller's own close is seen.
    if (fd_ >= 0 && finishing_ && !shut_ && out_.empty()) {
        ::shutdown(fd_, SHUT_WR);
        shut_ = true;
    }
    if (fd_ >= 0) rewatch();
}

void SocketStream::finish() {
    finishing_ = true;
    flush();
}

}  // namespace vex::host
