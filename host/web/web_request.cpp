// What the host makes of a browser's request headers: whether a WebSocket comes from the
// host's own page, and which caller a reverse proxy in front of the host speaks for.
#include "host/web/web_request.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

namespace vex::host {

bool sameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trimmedView(std::string_view text) {
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool sameOrigin(std::string_view origin, std::string_view host) {
    if (host.empty()) return false;
    for (std::string_view scheme : {"http://", "https://"})
        if (origin.size() > scheme.size() && sameText(origin.substr(0, scheme.size()), scheme))
            return sameText(origin.substr(scheme.size()), host);
    return false;
}

std::optional<std::string> forwardedAddress(std::string_view forwardedFor) {
    std::size_t comma = forwardedFor.rfind(',');
    std::string last(trimmedView(comma == std::string_view::npos ? forwardedFor
                                                                 : forwardedFor.substr(comma + 1)));
    unsigned char buf[sizeof(in6_addr)];
    if (inet_pton(AF_INET, last.c_str(), buf) == 1 || inet_pton(AF_INET6, last.c_str(), buf) == 1)
        return last;
    return std::nullopt;
}

}  // namespace vex::host
