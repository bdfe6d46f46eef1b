// The web page beside telnet, on the host's side: a listening socket of its own, whose
// connections the web service serves on the host's loop within its limits, the refusals and
// the library's lines summed up in the host's log, and the names the page is served under.
#include "host/web/web_server.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/web/certificate_names.h"
#include "host/web/page_files.h"

namespace vex::host {
namespace {

using std::chrono::minutes;

// Lines of the web server logged one by one each minute; the rest are counted.
constexpr int kWebLines = 10;

// The names a WebSocket may be opened under: the sysop's, or else the address the host listens
// on (any of the machine's when it listens on all), localhost and the certificate's names.
ServedNames servedNames(const WebOptions& options, const std::string& address) {
    ServedNames served;
    if (!options.hosts.empty()) {
        served.names = options.hosts;
        return served;
    }
    served.anyAddress = address == "0.0.0.0" || address == "::";
    served.names = {address, "localhost"};
    if (!options.certificate.empty())
        for (std::string& name : certificateNames(options.certificate))
            served.names.push_back(std::move(name));
    return served;
}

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
    : loop_(loop),
      options_(options),
      scoresFile_(scoresFile),
      log_(log),
      onCaller_(std::move(onCaller)),
      listener_(log, loop, [this](Accepted c) { accept(std::move(c), SteadyClock::now()); }),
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
    if (!listener_.open(address, options_.port)) return false;
    service_ = std::make_unique<WebService>(
        loop_,
        WebService::Settings{root, scoresFile_, options_.certificate, options_.key, options_.proxy,
                             servedNames(options_, address)},
        [this](const std::string& peer, const std::string& text) { logLine(peer, text); },
        onCaller_);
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
    if (service_->adopt(connection, now)) return;
    if (refusals_.note(connection.address, now))
        log_.line(connection.peer, "refused: too many web connections");
    ::close(connection.fd);
}

void WebServer::logLine(const std::string& peer, const std::string& text) {
    if (webLines_.note("", SteadyClock::now())) log_.line(peer, text);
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
