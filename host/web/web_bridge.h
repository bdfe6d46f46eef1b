// What the host's thread and the web thread share: the sockets handed over for the web thread
// to serve, the WebSocket callers handed back, each caller's keys and screen on their way, the
// count of connections per address and the web thread's log lines, under a lock; an eventfd
// wakes the host's poll loop, and lws_cancel_service the web thread's.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/base/listener.h"
#include "host/caller_link.h"

struct lws_context;

namespace vex::host {

class WebBridge;

// One WebSocket caller's line, between the WebLink on the host's side and the connection on
// the web thread's.
class WebChannel {
  public:
    // Keys the caller has typed that wait for the host; more are dropped.
    static constexpr std::size_t kKeysLimit = 4096;

    explicit WebChannel(std::shared_ptr<WebBridge> bridge);

    // The host's side.
    void takeKeys(std::string& into);
    void send(std::string_view bytes);
    // Sends what is queued, then closes.
    void finish();
    // Closes at once.
    void drop();
    std::size_t unsent() const;
    SteadyClock::time_point lastSent() const;
    bool gone() const;
    std::string goneReason() const;

    // The web thread's side.
    void received(std::string_view bytes);
    // At most limit bytes of what waits for the caller's screen.
    std::string takeScreen(std::size_t limit);
    bool finishing() const;
    bool dropped() const;
    bool waiting() const;  // for the web thread: something to send, or to close
    void closed(const std::string& why);

  private:
    std::shared_ptr<WebBridge> bridge_;
    std::string keys_;
    std::string screen_;
    SteadyClock::time_point lastSent_;
    bool finishing_ = false;
    bool dropped_ = false;
    bool gone_ = false;
    std::string goneReason_;
};

class WebBridge {
  public:
    // Connections at once (page loads and WebSockets together), in all and from one address.
    static constexpr std::size_t kConnections = 64;
    static constexpr std::size_t kPerAddress = 8;

    // A WebSocket that has been opened: its line, and the caller's address and name for the
    // log (behind a proxy, the address the proxy names).
    struct Caller {
        std::shared_ptr<WebChannel> channel;
        std::string address;
        std::string peer;
    };

    WebBridge();
    ~WebBridge();
    WebBridge(const WebBridge&) = delete;
    WebBridge& operator=(const WebBridge&) = delete;

    std::mutex& mutex() const { return mutex_; }
    // Readable when the web thread has news for the host; takeWakes() empties it.
    int hostFd() const { return event_; }
    void wakeHost();
    void takeWakes();
    // The web thread's context while it runs (null: not yet, or no longer), which
    // wakeWebLocked() wakes, with mutex() held.
    void attach(lws_context* context);
    void wakeWebLocked();

    // The host's side. count: counts a connection from address, unless kConnections are open
    // already or (limited false: a proxy's address) kPerAddress from it; false then.
    bool count(const std::string& address, bool limited);
    void hand(Accepted connection);
    std::vector<Caller> takeCallers();
    std::vector<std::pair<std::string, std::string>> takeLogLines();

    // The web thread's side.
    std::vector<Accepted> takeHanded();
    void uncount(const std::string& address);
    void addCaller(Caller caller);
    void log(std::string peer, std::string text);

  private:
    mutable std::mutex mutex_;
    int event_;
    lws_context* context_ = nullptr;
    std::map<std::string, std::size_t> perAddress_;
    std::size_t connections_ = 0;
    std::vector<Accepted> handed_;
    std::vector<Caller> callers_;
    // The library logs from inside its calls, some made with mutex_ held: the log lines have a
    // lock of their own.
    std::mutex logMutex_;
    std::vector<std::pair<std::string, std::string>> logLines_;  // peer and text
};

}  // namespace vex::host
