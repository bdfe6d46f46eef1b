// What the host makes of a browser's request headers: whether a WebSocket comes from the
// host's own page, and which caller a reverse proxy in front of the host speaks for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vex::host {

// Two words of a header compared as HTTP compares them, letter case aside.
bool sameText(std::string_view a, std::string_view b);
// A header's value without the blanks and tabs around it.
std::string_view trimmedView(std::string_view text);

// True when origin (the WebSocket's Origin header) names the site the request was sent to
// (its Host header), over http or https: the page that opened it is the host's own.
bool sameOrigin(std::string_view origin, std::string_view host);

// The caller's address from an X-Forwarded-For header: the last entry, which the proxy in
// front of the host added itself; nullopt when it is missing or not a numeric address.
std::optional<std::string> forwardedAddress(std::string_view forwardedFor);

}  // namespace vex::host
