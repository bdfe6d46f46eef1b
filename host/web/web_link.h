// A caller on the web page: the WebSocket, served by libwebsockets on the host's loop. The
// caller's keys come from the connection's messages; the screen goes out in frames as the
// socket takes them.
#pragma once

#include <libwebsockets.h>

#include <string>
#include <string_view>

#include "host/base/event_loop.h"
#include "host/caller_link.h"

namespace vex::host {

class WebLink : public CallerLink {
  public:
    // Keys the caller has typed that wait for the session; more are dropped.
    static constexpr std::size_t kKeysLimit = 4096;
    // The most of the caller's screen that goes into one frame.
    static constexpr std::size_t kFrameLimit = 16 * 1024;

    // The WebSocket wsi, which the link now speaks for, as holder (the connection's own record
    // of its link) says until the link goes or the connection closes.
    WebLink(EventLoop& loop, lws* wsi, WebLink*& holder, std::string address, std::string peer);
    // Closes the WebSocket at once if it is still open.
    ~WebLink() override;

    const char* transport() const override { return "web"; }
    std::string& keys() override { return keys_; }
    void send(std::string_view bytes) override;
    std::size_t unsent() const override { return screen_.size(); }
    SteadyClock::time_point lastSent() const override { return lastSent_; }
    void finish() override;
    bool gone() const override { return wsi_ == nullptr; }
    const std::string& goneReason() const override { return reason_; }

    // The connection's side, in libwebsockets' callbacks: a message's bytes came; the socket
    // has room (what the callback is to return: -1 closes); the connection has closed.
    void received(std::string_view bytes);
    int writeable();
    void closed(const std::string& why);

  private:
    void closeWhenSent();
    void close();
    lws* wsi_;
    WebLink*& holder_;
    std::string keys_;
    std::string screen_;
    bool finishing_ = false;
    // The close once the screen has gone, carried out outside the library's callbacks.
    Timer closing_;
    SteadyClock::time_point lastSent_;
    std::string reason_;
};

}  // namespace vex::host
