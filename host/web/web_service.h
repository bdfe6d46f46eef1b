// The web page's server: libwebsockets on the host's own loop (its libuv loop, shared), serving
// the page's files, the ranking at /scores and the WebSocket that carries a caller's keys and
// screen, on the connections the host accepts and hands it, over TLS when a certificate is
// given. Everything here runs on the loop's thread.
#pragma once

#include <libwebsockets.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/base/event_loop.h"
#include "host/base/listener.h"
#include "host/caller_link.h"
#include "host/web/web_connections.h"
#include "host/web/web_link.h"
#include "host/web/web_request.h"

namespace vex::host {

class WebService {
  public:
    // A WebSocket message (the keys of one send) longer than this ends the connection.
    static constexpr std::size_t kMessageLimit = 4096;

    struct Settings {
        std::string root;        // the page's files, absolute
        std::string scoresFile;  // the game's SCORES.DAT
        std::string certificate;
        std::string key;
        std::string proxy;
        ServedNames names;  // what a WebSocket's Host header must name
    };
    // A line for the host's log: the connection's name (or none) and the text.
    using Log = std::function<void(const std::string& peer, const std::string& text)>;

    // onCaller gets each WebSocket caller once the socket is open.
    WebService(EventLoop& loop, Settings settings, Log log,
               std::function<void(std::unique_ptr<CallerLink>)> onCaller);
    // Closes every connection (a caller's link hears that its connection has closed), on the
    // loop's rounds that libuv needs for it.
    ~WebService();
    WebService(const WebService&) = delete;
    WebService& operator=(const WebService&) = delete;

    // Makes the library's context on the loop (loading the certificate); false, with the
    // reason, when it cannot.
    bool start(std::string& error);
    bool secure() const { return !settings_.certificate.empty(); }

    // Serves a connection just accepted, unless its address or the server has no room for it
    // (false: the socket is still the caller's). To make room, the keep-alive connection that
    // has waited longest for a request is closed.
    bool adopt(Accepted connection, SteadyClock::time_point now);

  private:
    // A connection being served; its id is the library's opaque user data for it.
    struct Connection {
        WebConnections::Id id;
        std::string address;
        std::string peer;
        std::string callerAddress;  // behind the proxy, the address it names
        lws* wsi = nullptr;
        // Once the WebSocket is open: its caller's link, while there is one.
        WebLink* link = nullptr;
        bool socket = false;
        std::size_t messageBytes = 0;
        std::string closeReason;
    };

    static int onHttp(lws* wsi, lws_callback_reasons reason, void* user, void* in, std::size_t len);
    static int onSocket(lws* wsi, lws_callback_reasons reason, void* user, void* in,
                        std::size_t len);
    static WebService& of(lws* wsi);
    // The connection a wsi serves, or none. The library's opaque data is the connection's id,
    // never a pointer: the library may let a wsi go after the host has forgotten it (on libuv,
    // one whose adoption failed is freed a round later), and ids are never used again.
    Connection* connectionOf(lws* wsi) REQUIRES(owner_);
    static void logLibraryLine(int level, const char* line);
    void destroyContext();

    int answer(lws* wsi, std::string_view path) REQUIRES(owner_);
    int confirmUpgrade(lws* wsi, const char* protocol) REQUIRES(owner_);
    void established(lws* wsi) REQUIRES(owner_);
    int received(lws* wsi, const void* data, std::size_t len) REQUIRES(owner_);
    void forget(lws* wsi) REQUIRES(owner_);

    EventLoop& loop_;
    const OwnerThread& owner_;
    Settings settings_;
    Log log_;
    std::function<void(std::unique_ptr<CallerLink>)> onCaller_;
    std::vector<lws_protocols> protocols_;
    std::vector<lws_protocol_vhost_options> headers_;
    lws_http_mount mount_{};
    lws_context* context_ = nullptr;
    lws_vhost* vhost_ = nullptr;
    // The library's lines while the context is made, for the reason it cannot be.
    std::vector<std::string> startLines_;
    bool starting_ = false;
    WebConnections counts_ GUARDED_BY(owner_);
    WebConnections::Id lastId_ GUARDED_BY(owner_) = 0;
    std::map<WebConnections::Id, std::unique_ptr<Connection>> connections_ GUARDED_BY(owner_);
};

}  // namespace vex::host
