// A caller's connected socket, watched on the host's loop: reads a bounded amount at a time,
// queues what is to go out and sends it as the socket takes it, closes in order, and tells when
// the line is gone.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "host/base/event_loop.h"

namespace vex::host {

class SocketStream {
  public:
    // The most one read() takes from the socket.
    static constexpr std::size_t kReadLimit = 4096;

    // Takes over fd, and watches it on loop from now on: for input always (so that a hang-up is
    // seen at once), for room while output waits. onInput runs when input has come (or the
    // caller has hung up), onChange whenever the socket took what waited.
    SocketStream(EventLoop& loop, int fd, std::function<void()> onInput,
                 std::function<void()> onChange);
    ~SocketStream();
    SocketStream(const SocketStream&) = delete;
    SocketStream& operator=(const SocketStream&) = delete;

    // The socket, or -1 once the line is gone (it is closed then).
    int fd() const { return fd_; }
    // One receive of at most kReadLimit bytes, appended to into; 0 bytes when none were
    // waiting. The caller's hang-up or a failure makes the line gone.
    std::size_t read(std::string& into);
    // Queues bytes and sends what the socket takes now.
    void send(std::string_view bytes);
    // Closes the sending side once everything queued has gone out; the line is gone when the
    // caller closes too.
    void finish();
    bool finishing() const { return finishing_; }
    // Closes the line at once; why is the reason gone with it.
    void drop(std::string why);

    std::size_t unsent() const { return out_.size(); }
    std::chrono::steady_clock::time_point lastSent() const { return lastSent_; }
    bool gone() const { return fd_ < 0; }
    const std::string& goneReason() const { return reason_; }

  private:
    void flush();
    void rewatch();
    IoWatch watch_;
    int fd_;
    std::function<void()> onInput_, onChange_;
    std::string out_;
    bool finishing_ = false;
    bool shut_ = false;
    std::chrono::steady_clock::time_point lastSent_;
    std::string reason_;
};

}  // namespace vex::host
