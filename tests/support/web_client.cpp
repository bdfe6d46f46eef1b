// zarnhost's web side as its tests see it: whole HTTP exchanges on raw sockets, and a WebSocket
// client on raw bytes.
#include "tests/support/web_client.h"

namespace vex::test {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// Payload byte i is XORed with byte i % 4 of this mask, so a payload starting with 'A' (0x41) goes
// out with 0x76 as its first masked byte.
constexpr unsigned char kMask[4] = {0x37, 0xfa, 0x21, 0x3d};
// The key of RFC 6455's own example.
constexpr char kKey[] = "dGhlIHNhbXBsZSBub25jZQ==";

}  // namespace

// Gives 0 when the host has not logged its web page line.
int webPort(HostRun& run) {
    const std::string mark = "web page on http";
    if (!run.logged(mark)) return 0;
    // The address is looked for from the mark onwards, so that one logged earlier for another port
    // is not taken for the web page's.
    std::size_t at = run.host->log().find(mark);
    return numberAfter(run.host->log(), "127.0.0.1:", at);
}

std::string frame(int opcode, std::string_view payload, bool fin, bool masked,
                  std::optional<std::uint64_t> claimed) {
    std::string out(1, static_cast<char>((fin ? 0x80 : 0) | opcode));
    // A claimed length changes the header alone. The payload still follows whole, so a larger
    // claim leaves the frame incomplete and a smaller one leaves bytes over after it.
    std::uint64_t length = claimed.value_or(payload.size());
    char maskBit = masked ? '\x80' : '\0';
    // The shortest length form that fits is used, high byte first in the longer ones. Masked, a
    // length of 5 gives the single byte 0x85, and 300 gives 0xFE 0x01 0x2C.
    if (length < 126) {
        out += static_cast<char>(maskBit | static_cast<char>(length));
    } else if (length < 65536) {
        out += static_cast<char>(maskBit | 126);
        for (int shift = 8; shift >= 0; shift -= 8) out += static_cast<char>(length >> shift);
    } else {
        out += static_cast<char>(maskBit | 127);
        for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>(length >> shift);
    }
    if (!masked) return out.append(payload);
    out.append(reinterpret_cast<const char*>(kMask), 4);
    for (std::size_t i = 0; i < payload.size(); ++i)
        out += static_cast<char>(payload[i] ^ kMask[i % 4]);
    return out;
}

std::string ownOrigin(int port) {
    return "http://127.0.0.1:" + std::to_string(port);
}

std::string upgradeRequest(int port, const std::string& origin, const std::string& protocol,
                           const std::string& more) {
    std::string request = "GET /play HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Key: " +
                          kKey + "\r\nSec-WebSocket-Version: 13\r\n";
    if (!origin.empty()) request += "Origin: " + origin + "\r\n";
    if (!protocol.empty()) request += "Sec-WebSocket-Protocol: " + protocol + "\r\n";
    // The last CR LF is the empty line that ends the request, so a line in more without its own
    // line end would leave the head unfinished.
    return request + more + "\r\n";
}

// Returns whatever has arrived even when the time runs out, so a cut-off response looks like a
// short one.
std::string httpExchange(int port, const std::string& request, const std::string& from,
                         std::chrono::milliseconds limit) {
    Client c(port, from);
    c.send(request);
    c.readToEnd(limit);
    return c.received();
}

WebClient::WebClient(int port, const std::string& from, std::string request) : client_(port, from) {
    client_.send(request.empty() ? upgradeRequest(port, ownOrigin(port)) : request);
    if (!client_.readUntil("\r\n\r\n", 10s)) {
        // Without a complete head the client stays not open, and head() shows the part that came,
        // for the test to report.
        head_ = client_.received();
        return;
    }
    std::size_t end = client_.received().find("\r\n\r\n") + 4;
    head_ = client_.received().substr(0, end);
    // Frames may arrive in the same read as the head. Decoding starts right behind it, so the next
    // read picks them up.
    taken_ = end;
    open_ = head_.rfind("HTTP/1.1 101 ", 0) == 0;
}

void WebClient::send(std::string_view keys) {
    client_.send(frame(2, keys));
}

std::size_t WebClient::sendRaw(std::string_view bytes, std::chrono::milliseconds limit) {
    return client_.send(bytes, limit);
}

void WebClient::readSome(int ms) {
    client_.readSome(ms);
    decode();
}

// The host's frames are never masked: a header of two, four or ten bytes, then the payload.
void WebClient::decode() {
    const std::string& raw = client_.received();
    for (;;) {
        // taken_ moves on only past a whole frame. One that is still incomplete is left alone and
        // parsed again from its header after the next read.
        std::size_t at = taken_;
        if (raw.size() < at + 2) return;
        auto byte = [&](std::size_t i) { return static_cast<unsigned char>(raw[i]); };
        int opcode = byte(at) & 0x0f;
        std::uint64_t length = byte(at + 1) & 0x7f;
        std::size_t header = 2;
        // 126 and 127 are not lengths but say that two or eight length bytes follow: 0x7E 0x01
        // 0x2C means 300 bytes after a header of four.
        if (length >= 126) {
            std::size_t bytes = length == 126 ? 2 : 8;
            if (raw.size() < at + 2 + bytes) return;
            length = 0;
            for (std::size_t i = 0; i < bytes; ++i) length = length << 8 | byte(at + 2 + i);
            header += bytes;
        }
        if (raw.size() < at + header + length) return;
        std::string_view payload(raw.data() + at + header, length);
        if (opcode == 0x8) {
            // The code is the payload's first two bytes, high byte first: 0x03 0xE8 is 1000. A
            // close frame without one counts as 1005, the standard's value for no status.
            closeCode_ = length >= 2 ? byte(at + header) << 8 | byte(at + header + 1) : 1005;
        } else if (opcode <= 0x2) {
            // Continuation, text and binary frames are joined without regard to FIN, so a message
            // sent in pieces reads as one. Pings and pongs are passed over unanswered.
            text_.append(payload);
        }
        taken_ = at + header + length;
    }
}

bool WebClient::readUntil(std::string_view text, std::chrono::milliseconds limit,
                          std::size_t from) {
    auto end = SteadyClock::now() + limit;
    // The text is looked for before the end and the limit are checked, so text already received,
    // or brought by the last read before the connection closed, still counts.
    while (from > text_.size() || text_.find(text, from) == std::string::npos) {
        if (client_.ended() || SteadyClock::now() >= end) return false;
        readSome(20);
    }
    return true;
}

bool WebClient::readToEnd(std::chrono::milliseconds limit) {
    auto end = SteadyClock::now() + limit;
    while (!client_.ended() && SteadyClock::now() < end) readSome(20);
    return client_.ended();
}

// A connection that ends without a close frame also gives true; closeCode() is then still empty
// and tells the two apart.
bool WebClient::readClose(std::chrono::milliseconds limit) {
    auto end = SteadyClock::now() + limit;
    while (!closeCode_ && !client_.ended() && SteadyClock::now() < end) readSome(20);
    return closeCode_ || client_.ended();
}

// A certificate for 127.0.0.1 and its key, made with openssl in dir.
bool makeCertificate(const TempDir& dir) {
    // The key is left without a passphrase so that nothing prompts for one. The address is also
    // given as a subject alternative name, where TLS clients look for it.
    std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1"
        " -addext subjectAltName=IP:127.0.0.1 -keyout " +
        dir.file("key.pem") + " -out " + dir.file("cert.pem") + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

}  // namespace vex::test
