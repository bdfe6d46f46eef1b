// A caller on the web page: the WebSocket that the web thread serves, seen through the channel
// it shares with the host. The web thread's descriptors are its own, so the link watches none;
// the web server tells it when the web thread has news.
#pragma once

#include <memory>
#include <set>

#include "host/caller_link.h"
#include "host/web/web_bridge.h"

namespace vex::host {

class WebLink : public CallerLink {
  public:
    // Known to the web server, in links, for as long as it lives.
    WebLink(std::shared_ptr<WebChannel> channel, std::string address, std::string peer,
            std::set<WebLink*>& links)
        : CallerLink(std::move(address), std::move(peer)),
          channel_(std::move(channel)),
          links_(links) {
        links_.insert(this);
    }
    // Closes the WebSocket at once if it is still open.
    ~WebLink() override {
        links_.erase(this);
        channel_->drop();
    }

    const char* transport() const override { return "web"; }
    std::string& keys() override;
    void send(std::string_view bytes) override { channel_->send(bytes); }
    std::size_t unsent() const override { return channel_->unsent(); }
    SteadyClock::time_point lastSent() const override { return channel_->lastSent(); }
    void finish() override { channel_->finish(); }
    bool gone() const override { return channel_->gone(); }
    const std::string& goneReason() const override;
    // The web thread has news, perhaps for this link.
    void news() { changed(); }

  private:
    std::shared_ptr<WebChannel> channel_;
    std::set<WebLink*>& links_;
    std::string keys_;
    mutable std::string reason_;
};

}  // namespace vex::host
