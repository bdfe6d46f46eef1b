// What the host makes of a browser's request headers: whether a WebSocket comes from the
// host's own page under a name it is served under, and which caller a reverse proxy in front of
// the host speaks for.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vex::host {

// Two words of a header compared as HTTP compares them, letter case aside.
bool sameText(std::string_view a, std::string_view b);
// A header's value without the blanks and tabs around it.
std::string_view trimmedView(std::string_view text);

// True when origin (the WebSocket's Origin header) names the site the request was sent to
// (its Host header), over http or https: the page that opened it is the host's own.
bool sameOrigin(std::string_view origin, std::string_view host);

// The names the page is served under, which a WebSocket's Host header must name (with any
// port): a page that a DNS rebinding brought to the host's address sends its own name there.
struct ServedNames {
    // Host names (a "*." first label stands for any one label) and numeric addresses.
    std::vector<std::string> names;
    // Any numeric address too (the host listens on all of its own): a browser sends one only
    // when it was given the address itself, which no rebinding can do.
    bool anyAddress = false;
};

// True when host (a Host header: a name or an address, IPv6 in brackets, perhaps a port) is
// one of served's.
bool servedUnder(const ServedNames& served, std::string_view host);

// The caller's address from an X-Forwarded-For header: the last entry, which the proxy in
// front of the host added itself; nullopt when it is missing or not a numeric address.
std::optional<std::string> forwardedAddress(std::string_view forwardedFor);

}  // namespace vex::host
