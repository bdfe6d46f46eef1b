// The web page beside telnet, on the host's side: a listening socket of its own, connections
// counted per address and in all before the web thread serves them, the web thread's log lines
// summed up in the host's log, and the WebSocket callers the web thread hands back, each as a
// WebLink for a session of its own.
#include "host/web/web_server.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/web/page_files.h"
#include "host/web/web_link.h"

namespace vex::host {
namespace {

using std::chrono::minutes;

// Lines of the web thread logged one by one each minute; the rest are counted.
constexpr int kWebLines = 10;

// Why the file the sysop named cannot be read, in one plain line, before the TLS library gives
// its own words for it; empty when it can.
std::string unreadable(const std::string& what, const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    std::string reason;
    if (fd < 0) {
        reason = std::strerror(errno);
    } else if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = "not a file";
    }
    if (fd >= 0) ::close(fd);
    return reason.empty() ? "" : "cannot read the web page's " + what + " " + path + ": " + reason;
}

}  // namespace

WebServer::WebServer(EventLoop& loop, const WebOptions& options, const std::string& scoresFile,
                     HostLog& log, std::function<void(std::unique_ptr<CallerLink>)> onCaller)
    : options_(options),
      scoresFile_(scoresFile),
      log_(log),
      onCaller_(std::move(onCaller)),
      listener_(log, loop, [this](Accepted c) { accept(std::move(c), SteadyClock::now()); }),
      bridge_(std::make_shared<WebBridge>()),
      news_(loop, [this](short) { readBridge(); }),
      refusals_(minutes(1), 1),
      webLines_(minutes(1), kWebLines) {}

bool WebServer::open(const std::string& address) {
    char root[PATH_MAX];
    std::string problem;
    if (!::realpath(options_.root.c_str(), root)) {
        problem = std::strerror(errno);
    } else {
        for (const char* page : {"index.html", kScoresFrame})
            if (problem.empty() && ::access((std::string(root) + "/" + page).c_str(), R_OK) != 0)
                problem = std::string("no ") + page + " in it";
    }
    if (!problem.empty()) {
        log_.line("", "cannot serve the web page from " + options_.root + ": " + problem);
        return false;
    }
    if (!options_.certificate.empty()) {
        for (std::string unread :
             {unreadable("certificate", options_.certificate), unreadable("key", options_.key)}) {
            if (unread.empty()) continue;
            log_.line("", unread);
            return false;
        }
    }
    if (bridge_->hostFd() < 0) {
        log_.line("", std::string("cannot start the web server: no eventfd: ") +
                          std::strerror(errno));
        return false;
    }
    news_.watch(bridge_->hostFd(), POLLIN);
    if (!listener_.open(address, options_.port)) return false;
    service_ = std::make_unique<WebService>(
        WebService::Settings{root, scoresFile_, options_.certificate, options_.key, options_.proxy},
        bridge_);
    std::string error;
    if (!service_->start(error)) {
        log_.line("", error);
        return false;
    }
    return true;
}

std::string WebServer::url() const {
    return std::string(service_->secure() ? "https://" : "http://") + listener_.name() + "/";
}


void WebServer::accept(Accepted connection, SteadyClock::time_point now) {
    bool proxy = !options_.proxy.empty() && connection.address == options_.proxy;
    if (bridge_->count(connection.address, !proxy)) {
        bridge_->hand(std::move(connection));
        return;
    }
    if (refusals_.note(connection.address, now))
        log_.line(connection.peer, "refused: too many web connections");
    ::close(connection.fd);
}

void WebServer::readBridge() {
    bridge_->takeWakes();
    auto now = SteadyClock::now();
    for (auto& [peer, text] : bridge_->takeLogLines())
        if (webLines_.note("", now)) log_.line(peer, text);
    for (WebLink* link : links_) link->news();
    for (WebBridge::Caller& caller : bridge_->takeCallers())
        onCaller_(std::make_unique<WebLink>(std::move(caller.channel), std::move(caller.address),
                                            std::move(caller.peer), links_));
}

bool WebServer::reported() const {
    return listener_.reported() && refusals_.empty() && webLines_.empty();
}

void WebServer::report(SteadyClock::time_point now) {
    listener_.report(now);
    for (const auto& [address, count] : refusals_.due(now))
        log_.line("", moreOf(count, "web connection") + " from " + address +
                          " refused in the last minute");
    for (const auto& [none, count] : webLines_.due(now))
        log_.line("", moreOf(count, "line") + " of the web server in the last minute, not logged");
}

}  // namespace vex::host
