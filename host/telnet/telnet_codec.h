// The telnet protocol of a connection: libtelnet decodes what the client sends and encodes
// what goes back (byte FFh doubled), and the options ask for character-at-a-time with server echo.
#pragma once

#include <string>
#include <string_view>

struct telnet_t;
union telnet_event_t;

namespace vex::host {

class TelnetCodec {
  public:
    TelnetCodec();
    ~TelnetCodec();
    TelnetCodec(const TelnetCodec&) = delete;
    TelnetCodec& operator=(const TelnetCodec&) = delete;

    // Queues the opening negotiation: the server echoes, both sides suppress go-ahead.
    void negotiate();
    // Decodes bytes from the client: their data is appended to data(), replies to outgoing().
    void receive(std::string_view bytes);
    // Encodes bytes for the client onto outgoing().
    void send(std::string_view bytes);

    std::string& data() { return data_; }
    std::string& outgoing() { return out_; }
    // The client broke the protocol beyond repair, or switched its stream to compression,
    // which the host never offers; nothing it sends is decoded after that. failure() says
    // which, in words for the log.
    bool failed() const { return !failure_.empty(); }
    const std::string& failure() const { return failure_; }

  private:
    static void onEvent(telnet_t* telnet, telnet_event_t* event, void* self);
    telnet_t* telnet_;
    std::string data_;
    std::string out_;
    std::string failure_;
};

}  // namespace vex::host
