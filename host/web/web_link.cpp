// A caller on the web page: the WebSocket that the web thread serves, seen through the channel
// it shares with the host.
#include "host/web/web_link.h"

namespace vex::host {

std::string& WebLink::keys() {
    channel_->takeKeys(keys_);
    return keys_;
}

const std::string& WebLink::goneReason() const {
    reason_ = channel_->goneReason();
    return reason_;
}

}  // namespace vex::host
