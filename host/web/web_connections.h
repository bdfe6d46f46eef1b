// The web port's connections as the host counts them: per address and in all, the last places
// kept for addresses that hold none yet, and, when a newcomer finds no room, the keep-alive
// connection that has waited longest for its next request closed to make some. A connection
// that is answering a request, has not sent one yet, or carries a WebSocket keeps its place.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace vex::host {

class WebConnections {
  public:
    using Clock = std::chrono::steady_clock;
    using Id = std::uint64_t;
    // Connections at once (page loads and WebSockets together), in all and from one address;
    // of the places in all, the last few are for addresses that hold none yet.
    static constexpr std::size_t kConnections = 64;
    static constexpr std::size_t kPerAddress = 8;
    static constexpr std::size_t kKeptForNewAddresses = 16;

    struct Admission {
        bool admitted = false;
        // The keep-alive connection to close for it, no longer counted.
        std::optional<Id> closes;
    };

    // A new connection from address; limited false: a reverse proxy's, which speaks for many
    // callers and is held to the places in all alone.
    Admission admit(Id id, const std::string& address, bool limited, Clock::time_point now);
    // A request has come on it, and is being answered.
    void answering(Id id);
    // Its answer has gone; it waits for the browser's next request.
    void waiting(Id id, Clock::time_point now);
    // It carries a WebSocket from now on.
    void upgraded(Id id);
    void remove(Id id);
    std::size_t open() const { return entries_.size(); }

  private:
    enum class State { New, Answering, Waiting, WebSocket };
    struct Entry {
        std::string address;
        State state = State::New;
        Clock::time_point since;  // waiting since
    };
    std::map<Id, Entry> entries_;
    std::map<std::string, std::size_t> perAddress_;
};

}  // namespace vex::host
