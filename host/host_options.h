// The host's command line: where it listens, which game it offers, for how long and to how many
// callers at once, and the web page beside telnet.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/accounts/login_limits.h"

namespace vex::host {

// The most characters of --contact.
inline constexpr std::size_t kLongestContact = 200;
// Callers who play at once in the shared game unless --callers says otherwise, and the most.
inline constexpr int kDefaultCallers = 8;
inline constexpr int kMostCallers = 64;
// Seconds the host gives its callers to be told goodbye and their games to end when it is
// stopped, unless --stop-grace says otherwise, and the most.
inline constexpr int kDefaultStopGrace = 10;
inline constexpr int kLongestStopGrace = 3600;
// The web page and its WebSocket, served when a port is given: plain HTTP, or HTTPS with a
// certificate and key (plain HTTP on the same port then only redirects).
struct WebOptions {
    std::string port;  // empty: no web page; 0: any free port (the log names it)
    std::string certificate;
    std::string key;
    std::string root;   // the page's files; empty: share/vexmoor/web beside zarnhost's bin
    std::string proxy;  // a reverse proxy's address, whose X-Forwarded-For names the caller
    // The host names the page is served under, which a WebSocket's Host header must name;
    // none given: the address listened on, localhost and the certificate's names.
    std::vector<std::string> hosts;
};

struct HostOptions {
    std::string address = "127.0.0.1";
    std::string port = "2323";  // 0: any free port (the log names it)
    std::string sshPort;        // the ssh port as --port; empty: no ssh
    int minutes = 30;           // the time each caller is given
    std::string gameDirectory = ".";
    std::string door;  // the zarn program; empty: the one beside zarnhost
    RegistrationLimits registration;
    // The sysop's line for callers who have lost their password or cannot register ("Mail
    // sysop@example.org for an account."); empty: none.
    std::string contact;
    // The shared game: up to `callers` callers play at once, each door started with --shared.
    // Without it one caller plays at a time.
    bool shared = false;
    int callers = kDefaultCallers;
    // In the shared game: whether captains may send each other lines of talk (--no-talk).
    bool talk = true;
    WebOptions web;
    std::string logFile;  // empty: the log goes to standard error
    int stopGrace = kDefaultStopGrace;
    std::string user;  // started as root: the user to run as once the ports are bound
};

// The options, or the message that explains what is wrong (the usage text for --help).
struct ParsedOptions {
    std::optional<HostOptions> options;
    std::string message;
    bool help = false;
};

ParsedOptions parseOptions(const std::vector<std::string>& args);

// The options each door is started with, before its drop file: --shared and --no-talk.
std::vector<std::string> doorOptions(const HostOptions& options);

std::string usageText();

}  // namespace vex::host
