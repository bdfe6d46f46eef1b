// The web page beside telnet, on the host's side: a listening socket of its own, connections
// counted per address and in all before the web thread serves them, the web thread's log lines
// summed up in the host's log, and the WebSocket callers the web thread hands back, each as a
// WebLink for a session of its own.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "host/base/host_log.h"
#include "host/base/listener.h"
#include "host/base/log_summary.h"
#include "host/caller_link.h"
#include "host/host_options.h"
#include "host/web/web_bridge.h"
#include "host/web/web_service.h"

namespace vex::host {

class WebServer {
  public:
    // options.root need not be absolute; scoresFile is the game's ranking.
    WebServer(const WebOptions& options, const std::string& scoresFile, HostLog& log);
    // Checks the page's files, listens on address and the web port and starts the web thread;
    // false, with the reason logged, when something is wrong.
    bool open(const std::string& address);
    // The page's address, as "http://127.0.0.1:8080/" ("https://" with a certificate).
    std::string url() const;

    // Watches for connections and for the web thread's news in this round; onCaller gets each
    // WebSocket caller.
    void watch(PollSet& poll, SteadyClock::time_point now,
               const std::function<void(std::unique_ptr<CallerLink>)>& onCaller);
    void report(SteadyClock::time_point now);
    // Takes no more connections; those open are served until the host ends.
    void close() { listener_.close(); }

  private:
    void accept(Accepted connection, SteadyClock::time_point now);
    void readBridge(const std::function<void(std::unique_ptr<CallerLink>)>& onCaller);

    WebOptions options_;
    std::string scoresFile_;
    HostLog& log_;
    Listener listener_;
    std::shared_ptr<WebBridge> bridge_;
    std::unique_ptr<WebService> service_;
    LogSummary refusals_;
    LogSummary webLines_;
};

}  // namespace vex::host
