// A caller's connected socket: reads a bounded amount at a time, queues what is to go out and
// sends it as the socket takes it, closes in order, and tells when the line is gone.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace vex::host {

class SocketStream {
  public:
    // The most one read() takes from the socket.
    static constexpr std::size_t kReadLimit = 4096;

    explicit SocketStream(int fd);
    ~SocketStream();
    SocketStream(const SocketStream&) = delete;
    SocketStream& operator=(const SocketStream&) = delete;

    // The socket, or -1 once the line is gone (it is closed then).
    int fd() const { return fd_; }
    // What to poll for: input always, output while some waits.
    short events() const;
    // One receive of at most kReadLimit bytes, appended to into; 0 bytes when none were
    // waiting. The caller's hang-up or a failure makes the line gone.
    std::size_t read(std::string& into);
    // Queues bytes and sends what the socket takes now.
    void send(std::string_view bytes);
    // Sends what is queued, as far as the socket takes it.
    void flush();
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
    int fd_;
    std::string out_;
    bool finishing_ = false;
    bool shut_ = false;
    std::chrono::steady_clock::time_point lastSent_;
    std::string reason_;
};

}  // namespace vex::host
