// The telnet protocol of a connection: libtelnet decodes what the client sends and encodes
// what goes back (byte FFh doubled), and the options ask for character-at-a-time with server echo.
#include "host/telnet/telnet_codec.h"

#include <libtelnet.h>

#include <new>

namespace vex::host {
namespace {

// What the host does and lets the client do; every other option is refused.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

}  // namespace

TelnetCodec::TelnetCodec() : telnet_(telnet_init(kOptions, &TelnetCodec::onEvent, 0, this)) {
    if (!telnet_) throw std::bad_alloc();
}

TelnetCodec::~TelnetCodec() {
    telnet_free(telnet_);
}

void TelnetCodec::onEvent(telnet_t*, telnet_event_t* event, void* self) {
    auto* link = static_cast<TelnetCodec*>(self);
    switch (event->type) {
        case TELNET_EV_DATA:
            if (!link->failed()) link->data_.append(event->data.buffer, event->data.size);
            break;
        case TELNET_EV_SEND:
            link->out_.append(event->data.buffer, event->data.size);
            break;
        case TELNET_EV_ERROR:
            if (!link->failed()) link->failure_ = "the client broke the telnet protocol";
            break;
        // libtelnet starts decompressing when a client sends the start of a compressed stream,
        // whether or not compression was agreed: refused as a protocol error.
        case TELNET_EV_COMPRESS:
            if (event->compress.state && !link->failed())
                link->failure_ = "the client turned on compression, which the host does not offer";
            break;
        default:
            break;  // options are answered by the library; commands and warnings need nothing
    }
}

void TelnetCodec::negotiate() {
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
}

void TelnetCodec::receive(std::string_view bytes) {
    if (failed() || bytes.empty()) return;
    telnet_recv(telnet_, bytes.data(), bytes.size());
}

void TelnetCodec::send(std::string_view bytes) {
    if (bytes.empty()) return;
    telnet_send(telnet_, bytes.data(), bytes.size());
}

}  // namespace vex::host
