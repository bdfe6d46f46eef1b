// What the host makes of a browser's request headers: whether a WebSocket comes from the
// host's own page under a name it is served under, and which caller a reverse proxy in front of
// the host speaks for.
#include "host/web/web_request.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

namespace vex::host {
namespace {

// The address text names, as the kernel stores it (16 bytes for IPv6, 4 for IPv4); nullopt
// for a name.
std::optional<std::string> numeric(const std::string& text) {
    unsigned char buf[sizeof(in6_addr)];
    if (inet_pton(AF_INET, text.c_str(), buf) == 1) return std::string(buf, buf + 4);
    if (inet_pton(AF_INET6, text.c_str(), buf) == 1) return std::string(buf, buf + 16);
    return std::nullopt;
}

// The name or address of a Host header, without its port or an IPv6 address's brackets.
std::optional<std::string> hostName(std::string_view host) {
    host = trimmedView(host);
    if (!host.empty() && host.front() == '[') {
        std::size_t close = host.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        std::string_view rest = host.substr(close + 1);
        if (!rest.empty() && rest.front() != ':') return std::nullopt;
        return std::string(host.substr(1, close - 1));
    }
    std::size_t colon = host.find(':');
    if (colon != std::string_view::npos && host.find(':', colon + 1) != std::string_view::npos)
        return std::nullopt;  // an IPv6 address needs its brackets
    std::string_view name = host.substr(0, colon);
    if (name.empty()) return std::nullopt;
    return std::string(name);
}

bool sameName(std::string_view pattern, std::string_view name) {
    if (pattern.substr(0, 2) == "*.") {
        std::size_t dot = name.find('.');
        return dot != std::string_view::npos && dot > 0 &&
               sameText(pattern.substr(1), name.substr(dot));
    }
    return sameText(pattern, name);
}

}  // namespace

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

bool servedUnder(const ServedNames& served, std::string_view host) {
    std::optional<std::string> name = hostName(host);
    if (!name) return false;
    std::optional<std::string> address = numeric(*name);
    if (address && served.anyAddress) return true;
    for (const std::string& own : served.names) {
        std::optional<std::string> ownAddress = numeric(own);
        if (address ? ownAddress == address : !ownAddress && sameName(own, *name)) return true;
    }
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
