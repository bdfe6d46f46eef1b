/*
 * Tables of header values are held against the answers of three free functions. sameOrigin
 * compares an Origin value with a Host value, servedUnder holds a Host value against a list of
 * names, and forwardedAddress picks one address out of a forwarding header. One loop walks each
 * table and prints the input that failed, so a new case is one more row. The functions keep no
 * state between calls here, so the order of rows does not matter.
 */
#include "host/web/web_request.h"

#include <gtest/gtest.h>

namespace vex::host {
namespace {

// Letter case is ignored, but the rest must match to the end: a port on one side only, a trailing
// slash, another scheme or a longer name that merely begins with the host is refused. The last row
// keeps two empty hosts from counting as equal.
TEST(WebRequest, AWebSocketMustComeFromTheHostsOwnPage) {
    struct Case {
        const char* origin;
        const char* host;
        bool same;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080", "127.0.0.1:8080", true},
        {"https://game.example.org", "game.example.org", true},
        {"HTTPS://Game.Example.ORG", "game.example.org", true},
        {"http://evil.example", "game.example.org", false},
        {"http://game.example.org.evil.example", "game.example.org", false},
        {"http://game.example.org:81", "game.example.org", false},
        {"http://game.example.org/", "game.example.org", false},
        {"ws://game.example.org", "game.example.org", false},
        {"null", "game.example.org", false},
        {"", "game.example.org", false},
        {"http://", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sameOrigin(c.origin, c.host), c.same) << c.origin << " for " << c.host;
}

TEST(WebRequest, AWebSocketMustNameAHostThePageIsServedUnder) {
    const ServedNames names{{"127.0.0.1", "localhost", "*.example.org", "2001:db8::1"}, false};
    const ServedNames everyAddress{{"localhost"}, true};
    struct Case {
        const ServedNames& served;
        const char* host;
        bool accepted;
    };
    const Case cases[] = {
        {names, "127.0.0.1:8080", true},
        {names, "127.0.0.1", true},
        {names, "LocalHost:8080", true},
        {names, "game.example.org", true},
        {names, "[2001:db8::1]:443", true},
        {names, "[2001:db8:0::1]", true},  // the same address, written otherwise
        {names, "rebind.evil.example:8080", false},
        {names, "localhost.evil.example", false},
        {names, "example.org", false},  // "*." stands for one label, not none
        {names, ".example.org", false},
        {names, "a.b.example.org", false},
        {names, "127.0.0.2:8080", false},
        {names, "2001:db8::1", false},  // an IPv6 address needs its brackets
        {names, "[2001:db8::1", false},
        {names, "", false},
        {names, ":8080", false},
        // Listening on every address: any address, and still no other name.
        {everyAddress, "192.0.2.7:8080", true},
        {everyAddress, "[::1]:8080", true},
        {everyAddress, "rebind.evil.example", false},
    };
    for (const Case& c : cases) EXPECT_EQ(servedUnder(c.served, c.host), c.accepted) << c.host;
}

TEST(WebRequest, TheProxyNamesTheCallerInTheLastForwardedEntry) {
    struct Case {
        const char* header;
        std::optional<std::string> address;
    };
    const Case cases[] = {
        {"203.0.113.9", "203.0.113.9"},
        {"10.0.0.1, 203.0.113.9", "203.0.113.9"},  // what the caller claimed comes first
        {" 2001:db8::7 ", "2001:db8::7"},
        {"203.0.113.9, unknown", std::nullopt},
        {"", std::nullopt},
        {"game.example.org", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(forwardedAddress(c.header), c.address) << c.header;
}

}  // namespace
}  // namespace vex::host
