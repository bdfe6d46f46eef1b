// zarnhost's web side as its tests see it: whole HTTP exchanges on raw sockets, and a WebSocket
// client on raw bytes: the opening request as a browser sends it, frames built byte by byte
// (masked or not, whole or in pieces, claiming any length), and the payloads of the host's
// frames in a row.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tests/support/host_run.h"

namespace vex::test {

// The web page's port, from the host's log line "web page on http://127.0.0.1:PORT/".
int webPort(HostRun& run);

// A client's frame: opcode, payload and FIN, masked with a fixed key (or not), its header
// claiming the payload's length or claimed.
std::string frame(int opcode, std::string_view payload, bool fin = true, bool masked = true,
                  std::optional<std::uint64_t> claimed = std::nullopt);

// The opening request of a WebSocket from the page at origin (empty: no Origin header), asking
// for protocol (empty: none), with more header lines (each ending in CR LF).
std::string upgradeRequest(int port, const std::string& origin,
                           const std::string& protocol = "vexmoor", const std::string& more = "");
// The page's own origin on the loopback port.
std::string ownOrigin(int port);

// A certificate for 127.0.0.1 (cert.pem) and its key (key.pem), made with openssl in dir.
bool makeCertificate(const TempDir& dir);

// Sends request and reads the response until the host closes the connection or the time is
// up; the connection comes from the loopback address from.
std::string httpExchange(int port, const std::string& request, const std::string& from = "",
                         std::chrono::milliseconds limit = std::chrono::seconds(10));

class WebClient {
  public:
    // Connects from the loopback address from and sends request (the opening request of the
    // page's own origin by default); open() once the host has switched protocols.
    explicit WebClient(int port, const std::string& from = "", std::string request = "");
    bool open() const { return open_; }
    // The host's answer to the opening request, up to its empty line.
    const std::string& head() const { return head_; }

    // The caller's keys, in one masked binary frame.
    void send(std::string_view keys);
    std::size_t sendRaw(std::string_view bytes,
                        std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Reads until the payloads received after position from hold text; false after the limit
    // or at the end.
    bool readUntil(std::string_view text,
                   std::chrono::milliseconds limit = std::chrono::seconds(20),
                   std::size_t from = 0);
    // Reads until the host closes the connection; false after the limit.
    bool readToEnd(std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Reads until the host's close frame (or the end); false after the limit.
    bool readClose(std::chrono::milliseconds limit = std::chrono::seconds(20));
    // The payloads of the host's data frames, in a row.
    const std::string& received() const { return text_; }
    // The status code of the host's close frame, once one has come.
    std::optional<int> closeCode() const { return closeCode_; }
    bool ended() const { return client_.ended(); }
    void close() { client_.close(); }

  private:
    void readSome(int ms);
    void decode();
    Client client_;
    bool open_ = false;
    std::size_t taken_ = 0;  // raw bytes decoded so far
    std::string head_;
    std::string text_;
    std::optional<int> closeCode_;
};

}  // namespace vex::test
