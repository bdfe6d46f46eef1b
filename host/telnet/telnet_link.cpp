// A caller on telnet: the socket, with libtelnet between it and the session.
#include "host/telnet/telnet_link.h"

#include <poll.h>

namespace vex::host {

TelnetLink::TelnetLink(int fd, std::string address, std::string peer)
    : CallerLink(std::move(address), std::move(peer)), stream_(fd) {}

void TelnetLink::open() {
    codec_.negotiate();
    sendEncoded();
}

void TelnetLink::watch(PollSet& poll) {
    poll.watch(stream_.fd(), stream_.events(), [this](short revents) {
        if (revents & (POLLIN | POLLHUP | POLLERR)) readable();
        if (revents & POLLOUT) stream_.flush();
    });
}

void TelnetLink::readable() {
    std::string bytes;
    if (stream_.read(bytes) == 0 || stream_.finishing()) return;
    codec_.receive(bytes);
    if (codec_.failed()) {
        stream_.drop(codec_.failure());
        return;
    }
    sendEncoded();
    keys_ += codec_.data();
    codec_.data().clear();
}

void TelnetLink::send(std::string_view bytes) {
    codec_.send(bytes);
    sendEncoded();
}

void TelnetLink::sendEncoded() {
    stream_.send(codec_.outgoing());
    codec_.outgoing().clear();
}

}  // namespace vex::host
