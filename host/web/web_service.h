// The web thread: libwebsockets, in its own poll loop, serves the page's files, the ranking at
// /scores and the WebSocket that carries a caller's keys and screen, on the connections the
// host hands it, over TLS when a certificate is given.
#pragma once

#include <libwebsockets.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "host/web/web_bridge.h"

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
    };

    WebService(Settings settings, std::shared_ptr<WebBridge> bridge);
    // Stops the thread and closes every connection.
    ~WebService();
    WebService(const WebService&) = delete;
    WebService& operator=(const WebService&) = delete;

    // Makes the library's context (loading the certificate) and starts the thread; false, with
    // the reason, when it cannot.
    bool start(std::string& error);
    bool secure() const { return !settings_.certificate.empty(); }

  private:
    // A connection the host handed over; the lws connection's opaque user data.
    struct Connection {
        std::string address;
        std::string peer;
        std::string callerAddress;  // behind the proxy, the address it names
        // Once the WebSocket is open: its line, and the library's connection.
        std::shared_ptr<WebChannel> channel;
        lws* wsi = nullptr;
        std::size_t messageBytes = 0;
        std::string closeReason;
    };

    static int onHttp(lws* wsi, lws_callback_reasons reason, void* user, void* in, std::size_t len);
    static int onSocket(lws* wsi, lws_callback_reasons reason, void* user, void* in,
                        std::size_t len);
    static WebService& of(lws* wsi);
    static Connection* connectionOf(lws* wsi);

    void adoptHanded();
    void serviceChannels();
    int confirmUpgrade(lws* wsi, const char* protocol);
    void established(lws* wsi);
    int received(lws* wsi, const void* data, std::size_t len);
    int writeable(lws* wsi);
    void forget(lws* wsi);

    Settings settings_;
    std::shared_ptr<WebBridge> bridge_;
    std::vector<lws_protocols> protocols_;
    std::vector<lws_protocol_vhost_options> headers_;
    lws_http_mount mount_{};
    lws_context* context_ = nullptr;
    lws_vhost* vhost_ = nullptr;
    std::unordered_map<Connection*, std::unique_ptr<Connection>> connections_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace vex::host
