// The line to one caller, whatever carries it (telnet, ssh, the web page's WebSocket): the
// session takes the caller's decoded keys from it, gives it the caller's screen, and learns from
// it when the caller has gone. A session never sees the transport's protocol. A link watches its
// own descriptors on the host's loop and tells whoever holds it when something has happened.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/accounts/password_checks.h"

namespace vex::host {

using SteadyClock = std::chrono::steady_clock;

class CallerLink {
  public:
    // address: the caller's network address alone (limits are kept per address); peer: the
    // address with the port, as the log names the connection.
    CallerLink(std::string address, std::string peer)
        : address_(std::move(address)), peer_(std::move(peer)) {}
    virtual ~CallerLink() = default;
    CallerLink(const CallerLink&) = delete;
    CallerLink& operator=(const CallerLink&) = delete;

    const std::string& address() const { return address_; }
    const std::string& peer() const { return peer_; }

    // Who holds the link (its session, then the farewells) hears through listener whenever
    // something happened on it: keys came, the line took what waited, the caller hung up, the
    // transport's handshake moved on. It is called from the loop's handlers, so it only marks
    // the holder for a step after the round.
    void onChange(std::function<void()> listener) { listener_ = std::move(listener); }

    // The transport's name for the log: "telnet", "web" or "ssh".
    virtual const char* transport() const = 0;
    // A transport that checks the caller's account itself (ssh: user name and password against
    // the account store) names the account here once it has; the session then skips its own
    // login questions. nullopt: the session asks.
    virtual std::optional<std::string> account() const { return std::nullopt; }
    // False while the transport's own handshake runs; the session starts once it is true.
    virtual bool ready() const { return true; }
    // Whether the caller has shown itself a client: sent anything at all (telnet), finished the
    // key exchange (ssh). A connection that stays silent gets a short limit.
    virtual bool heard() const { return true; }
    // An answer of the password checks, for a transport that checks passwords during its
    // handshake: true when it was this link's.
    virtual bool takeAnswer(const PasswordChecks::Answer&) { return false; }
    // A session begins on this link: whatever the transport sends first (telnet: its option
    // requests). A link that is only told goodbye is never opened.
    virtual void open() {}

    // The caller's keys as typed, the transport's own bytes taken out, in arrival order. The
    // session takes them out; a link adds at most a bounded amount per read.
    virtual std::string& keys() = 0;
    // Bytes for the caller's screen, sent as the line takes them.
    virtual void send(std::string_view bytes) = 0;
    // Bytes given to send() that have not yet gone out, and when the line last took some.
    virtual std::size_t unsent() const = 0;
    virtual SteadyClock::time_point lastSent() const = 0;
    // Sends what is queued, then ends the connection in order; keys that come after are
    // dropped. gone() once the caller has closed too.
    virtual void finish() = 0;

    // The caller has gone (hung up, the line failed, the protocol was broken), and why, in
    // words for the log ("the caller hung up").
    virtual bool gone() const = 0;
    virtual const std::string& goneReason() const = 0;

  protected:
    // Tells the holder that something happened on the link.
    void changed() {
        if (listener_) listener_();
    }

  private:
    std::string address_;
    std::string peer_;
    std::function<void()> listener_;
};

}  // namespace vex::host
