// A caller on telnet: the socket, with libtelnet between it and the session.
#include "host/telnet/telnet_link.h"

namespace vex::host {

TelnetLink::TelnetLink(EventLoop& loop, int fd, std::string address, std::string peer)
    : CallerLink(std::move(address), std::move(peer)),
      stream_(
          loop, fd, [this] { readable(); }, [this] { changed(); }) {}

void TelnetLink::open() {
    codec_.negotiate();
    sendEncoded();
}

void TelnetLink::readable() {
    std::string bytes;
    bool read = stream_.read(bytes) > 0;
    // Once the stream is finishing, what was read is discarded undecoded: it neither counts as
    // heard nor adds keys.
    if (read && !stream_.finishing()) {
        heard_ = true;
        codec_.receive(bytes);
        if (codec_.failed()) {
            stream_.drop(codec_.failure());
        } else {
            // Decoding may have queued protocol replies in outgoing(), which nothing else would
            // send until the next output.
            sendEncoded();
            keys_ += codec_.data();
            codec_.data().clear();
        }
    }
    changed();
}

void TelnetLink::send(std::string_view bytes) {
    codec_.send(bytes);
    sendEncoded();
}

// The codec only appends to outgoing(), so it is cleared here, or the next call would send the
// same bytes again.
void TelnetLink::sendEncoded() {
    stream_.send(codec_.outgoing());
    codec_.outgoing().clear();
}

}  // namespace vex::host
