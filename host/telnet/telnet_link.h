// A caller on telnet: the socket, with libtelnet between it and the session.
#pragma once

#include "host/base/event_loop.h"
#include "host/base/socket_stream.h"
#include "host/caller_link.h"
#include "host/telnet/telnet_codec.h"

namespace vex::host {

class TelnetLink : public CallerLink {
  public:
    // Takes over the connected, non-blocking socket fd, watched on loop.
    TelnetLink(EventLoop& loop, int fd, std::string address, std::string peer);

    const char* transport() const override { return "telnet"; }
    bool heard() const override { return heard_; }
    void open() override;
    std::string& keys() override { return keys_; }
    void send(std::string_view bytes) override;
    std::size_t unsent() const override { return stream_.unsent(); }
    SteadyClock::time_point lastSent() const override { return stream_.lastSent(); }
    void finish() override { stream_.finish(); }
    bool gone() const override { return stream_.gone(); }
    const std::string& goneReason() const override { return stream_.goneReason(); }

  private:
    void readable();
    void sendEncoded();
    SocketStream stream_;
    TelnetCodec codec_;
    std::string keys_;
    bool heard_ = false;
};

}  // namespace vex::host
