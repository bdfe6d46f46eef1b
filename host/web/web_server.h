// The web page beside telnet, on the host's side: a listening socket of its own, whose
// connections the web service serves on the host's loop within its limits, the refusals and
// the library's lines summed up in the host's log, and the names the page is served under.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "host/base/host_log.h"
#include "host/base/listener.h"
#include "host/base/log_summary.h"
#include "host/caller_link.h"
#include "host/host_options.h"
#include "host/web/web_service.h"

namespace vex::host {

class WebServer {
  public:
    // options.root need not be absolute; scoresFile is the game's ranking; onCaller gets each
    // WebSocket caller.
    WebServer(EventLoop& loop, const WebOptions& options, const std::string& scoresFile,
              HostLog& log, std::function<void(std::unique_ptr<CallerLink>)> onCaller);
    // Checks the page's files, listens on address and the web port and starts the web
    // service; false, with the reason logged, when something is wrong.
    bool open(const std::string& address);
    // The page's address, as "http://127.0.0.1:8080/" ("https://" with a certificate).
    std::string url() const;

    void report(SteadyClock::time_point now);
    // Nothing is left to report.
    bool reported() const;
    // Takes no more connections; those open are served until the host ends.
    void close() { listener_.close(); }

  private:
    void accept(Accepted connection, SteadyClock::time_point now);
    void logLine(const std::string& peer, const std::string& text);

    EventLoop& loop_;
    WebOptions options_;
    std::string scoresFile_;
    HostLog& log_;
    std::function<void(std::unique_ptr<CallerLink>)> onCaller_;
    Listener listener_;
    std::unique_ptr<WebService> service_;
    LogSummary refusals_;
    LogSummary webLines_;
};

}  // namespace vex::host
