// The web port's connections as the host counts them, and which one makes room for a newcomer.
#include "host/web/web_connections.h"

namespace vex::host {

// Counts a connection in, or returns a default Admission, not admitted, that changes nothing. The
// id must not be in use: overwriting its entry would leave its address counted once too often.
WebConnections::Admission WebConnections::admit(Id id, const std::string& address, bool limited,
                                                Clock::time_point now) {
    auto held = perAddress_.find(address);
    std::size_t fromAddress = held == perAddress_.end() ? 0 : held->second;
    if (limited && fromAddress >= kPerAddress) return {};
    // An address that already holds a place sees 64 - 16 = 48 places, so with 50 open it needs a
    // waiting connection closed, while a new address still gets in freely.
    std::size_t room =
        !limited || fromAddress == 0 ? kConnections : kConnections - kKeptForNewAddresses;
    Admission admission{true, std::nullopt};
    if (entries_.size() >= room) {
        auto oldest = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->second.state == State::Waiting &&
                (oldest == entries_.end() || it->second.since < oldest->second.since))
                oldest = it;
        if (oldest == entries_.end()) return {};
        admission.closes = oldest->first;
        remove(oldest->first);
    }
    entries_[id] = Entry{address, State::New, now};
    // Looked up afresh, because remove() may just have erased this address's count and left held
    // dangling.
    ++perAddress_[address];
    return admission;
}

void WebConnections::answering(Id id) {
    if (auto it = entries_.find(id); it != entries_.end() && it->second.state != State::WebSocket)
        it->second.state = State::Answering;
}

// A connection still New stays so, and cannot be chosen for closing before its first request.
void WebConnections::waiting(Id id, Clock::time_point now) {
    if (auto it = entries_.find(id); it != entries_.end() && it->second.state == State::Answering)
        it->second = Entry{it->second.address, State::Waiting, now};
}

void WebConnections::upgraded(Id id) {
    if (auto it = entries_.find(id); it != entries_.end()) it->second.state = State::WebSocket;
}

// An unknown id is ignored, so removing a connection that admit() has already taken out does not
// count it down twice.
void WebConnections::remove(Id id) {
    auto it = entries_.find(id);
    if (it == entries_.end()) return;
    auto held = perAddress_.find(it->second.address);
    if (--held->second == 0) perAddress_.erase(held);
    entries_.erase(it);
}

}  // namespace vex::host
