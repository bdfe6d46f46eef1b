// A caller on the web page: the WebSocket, served by libwebsockets on the host's loop.
#include "host/web/web_link.h"

#include <cstring>
#include <vector>

namespace vex::host {

WebLink::WebLink(EventLoop& loop, lws* wsi, WebLink*& holder, std::string address, std::string peer)
    : CallerLink(std::move(address), std::move(peer)),
      wsi_(wsi),
      holder_(holder),
      closing_(loop, [this] { close(); }),
      lastSent_(SteadyClock::now()) {
    holder_ = this;
}

WebLink::~WebLink() {
    if (!wsi_) return;
    // The connection no longer speaks for a link, and closes when the socket next has room
    // (the library's own way to close from outside its calls).
    holder_ = nullptr;
    lws_callback_on_writable(wsi_);
}

void WebLink::send(std::string_view bytes) {
    if (!wsi_ || finishing_ || bytes.empty()) return;
    if (screen_.empty()) {
        lastSent_ = SteadyClock::now();
        lws_callback_on_writable(wsi_);
    }
    screen_.append(bytes);
}

void WebLink::finish() {
    if (!wsi_ || finishing_) return;
    finishing_ = true;
    closeWhenSent();
}

void WebLink::closeWhenSent() {
    if (finishing_ && screen_.empty()) closing_.at(SteadyClock::now());
}

// The close frame goes out, then the connection closes. This comes from the loop's timer, not
// from inside a callback of the connection's: there, Debian's build of the library on libuv
// closes a connection twice over, the second time before its close frame has gone.
void WebLink::close() {
    if (!wsi_) return;
    lws_close_reason(wsi_, LWS_CLOSE_STATUS_NORMAL, nullptr, 0);
    lws_set_timeout(wsi_, PENDING_TIMEOUT_USER_OK, LWS_TO_KILL_SYNC);
}

void WebLink::received(std::string_view bytes) {
    if (finishing_) return;
    keys_.append(bytes.substr(0, kKeysLimit - std::min(kKeysLimit, keys_.size())));
    changed();
}

int WebLink::writeable() {
    if (screen_.empty()) return 0;
    std::size_t n = std::min(screen_.size(), kFrameLimit);
    std::vector<unsigned char> frame(LWS_PRE + n);
    std::memcpy(frame.data() + LWS_PRE, screen_.data(), n);
    if (lws_write(wsi_, frame.data() + LWS_PRE, n, LWS_WRITE_BINARY) < static_cast<int>(n))
        return -1;
    screen_.erase(0, n);
    lastSent_ = SteadyClock::now();
    if (!screen_.empty()) lws_callback_on_writable(wsi_);
    closeWhenSent();
    changed();
    return 0;
}

void WebLink::closed(const std::string& why) {
    wsi_ = nullptr;
    closing_.cancel();
    reason_ = why;
    screen_.clear();
    changed();
}

}  // namespace vex::host
