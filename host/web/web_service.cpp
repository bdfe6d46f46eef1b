// The web thread: libwebsockets, in its own poll loop, serves the page's files, the ranking at
// /scores and the WebSocket that carries a caller's keys and screen, on the connections the
// host hands it, over TLS when a certificate is given.
#include "host/web/web_service.h"

#include <cstring>

#include "host/base/quiet_thread.h"
#include "host/web/web_request.h"
#include "host/web/web_responses.h"

namespace vex::host {
namespace {

constexpr char kSocketProtocol[] = "vexmoor";
// The most of the caller's screen that goes into one WebSocket frame.
constexpr std::size_t kFrameLimit = 16 * 1024;

// Every response: the page may be framed by no other site, loads only its own files, connects
// only back to its own host, and its files are taken for what their content type says.
constexpr std::pair<const char*, const char*> kHeaders[] = {
    {"content-security-policy:",
     "default-src 'self'; style-src 'self' 'unsafe-inline'; frame-ancestors 'none'; "
     "base-uri 'none'; form-action 'none'"},
    {"x-frame-options:", "DENY"},
    {"x-content-type-options:", "nosniff"},
    {"referrer-policy:", "no-referrer"},
};

// The library's own error lines go to the host's log, through the bridge of the one service.
std::atomic<WebBridge*> logBridge{nullptr};

void logLibraryLine(int, const char* line) {
    WebBridge* bridge = logBridge.load();
    if (!bridge) return;
    std::string text(line);
    // "[2026/03/05 20:14:07:1234] E: message\n": the message alone.
    if (std::size_t mark = text.find("] "); mark != std::string::npos) text.erase(0, mark + 2);
    if (text.size() > 3 && text[1] == ':' && text[2] == ' ') text.erase(0, 3);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    bridge->log("", "web server: " + text);
}

}  // namespace

WebService::WebService(Settings settings, std::shared_ptr<WebBridge> bridge)
    : settings_(std::move(settings)), bridge_(std::move(bridge)) {
    protocols_ = {
        {"http", &WebService::onHttp, 0, 0, 0, nullptr, 0},
        {kSocketProtocol, &WebService::onSocket, 0, kMessageLimit, 0, nullptr, 0},
        {nullptr, nullptr, 0, 0, 0, nullptr, 0},
    };
    for (const auto& [name, value] : kHeaders) headers_.push_back({nullptr, nullptr, name, value});
    for (std::size_t i = 0; i + 1 < headers_.size(); ++i) headers_[i].next = &headers_[i + 1];
    // Every request comes to onHttp, which answers it through web_responses.h.
    mount_.mountpoint = "/";
    mount_.mountpoint_len = 1;
    mount_.origin = "http";
    mount_.origin_protocol = LWSMPRO_CALLBACK;
}

WebService::~WebService() {
    if (!context_) return;
    stopping_ = true;
    lws_cancel_service(context_);
    if (thread_.joinable()) thread_.join();
    bridge_->attach(nullptr);
    lws_context_destroy(context_);
    logBridge.store(nullptr);
}

bool WebService::start(std::string& error) {
    logBridge.store(bridge_.get());
    lws_set_log_level(LLL_ERR, logLibraryLine);
    lws_context_creation_info info{};
    info.port = CONTEXT_PORT_NO_LISTEN_SERVER;
    info.vhost_name = "zarnhost";
    info.protocols = protocols_.data();
    info.mounts = &mount_;
    info.headers = headers_.data();
    info.user = this;
    // HTTP/1.1 only: neither h2 over TLS nor h2c on plain HTTP (the upgrade is refused).
    info.alpn = "http/1.1";
    info.max_http_header_data = 4096;
    info.max_http_header_pool = WebBridge::kConnections;
    info.timeout_secs = 10;
    info.options = LWS_SERVER_OPTION_VALIDATE_UTF8;
    if (secure()) {
        info.options |= LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT |
                        LWS_SERVER_OPTION_ALLOW_NON_SSL_ON_SSL_PORT |
                        LWS_SERVER_OPTION_REDIRECT_HTTP_TO_HTTPS;
        info.ssl_cert_filepath = settings_.certificate.c_str();
        info.ssl_private_key_filepath = settings_.key.c_str();
    }
    // The vhost (which loads the certificate) is made on its own, so that a certificate that
    // will not load leaves a context that can be destroyed in full.
    info.options |= LWS_SERVER_OPTION_EXPLICIT_VHOSTS;
    context_ = lws_create_context(&info);
    vhost_ = context_ ? lws_create_vhost(context_, &info) : nullptr;
    if (!vhost_) {
        error = "the web server cannot start";
        const char* separator = ": ";
        for (const auto& [peer, text] : bridge_->takeLogLines()) {
            error += separator + text.substr(text.find(": ") + 2);
            separator = "; ";
        }
        if (context_) lws_context_destroy(context_);
        context_ = nullptr;
        logBridge.store(nullptr);
        return false;
    }
    bridge_->attach(context_);
    thread_ = quietThread([this] {
        while (!stopping_) lws_service(context_, 0);
    });
    return true;
}

WebService& WebService::of(lws* wsi) {
    return *static_cast<WebService*>(lws_context_user(lws_get_context(wsi)));
}

WebService::Connection* WebService::connectionOf(lws* wsi) {
    return static_cast<Connection*>(lws_get_opaque_user_data(wsi));
}

void WebService::adoptHanded() {
    for (Accepted& handed : bridge_->takeHanded()) {
        auto connection = std::make_unique<Connection>();
        connection->address = handed.address;
        connection->peer = handed.peer;
        connection->callerAddress = handed.address;
        Connection* key = connection.get();
        connections_.emplace(key, std::move(connection));
        lws_adopt_desc_t desc{};
        desc.vh = vhost_;
        desc.type = static_cast<lws_adoption_type>(LWS_ADOPT_SOCKET | LWS_ADOPT_HTTP |
                                                   (secure() ? LWS_ADOPT_ALLOW_SSL : 0));
        desc.fd.sockfd = handed.fd;
        desc.opaque = key;
        // On failure the library has closed the socket, and has forgotten the connection
        // already if it got as far as knowing it.
        if (!lws_adopt_descriptor_vhost_via_info(&desc) && connections_.count(key)) {
            bridge_->uncount(key->address);
            connections_.erase(key);
        }
    }
}

void WebService::serviceChannels() {
    for (const auto& entry : connections_) {
        const Connection& connection = *entry.second;
        if (!connection.channel) continue;
        if (connection.channel->dropped()) {
            lws_set_timeout(connection.wsi, PENDING_TIMEOUT_USER_OK, LWS_TO_KILL_ASYNC);
        } else if (connection.channel->waiting()) {
            lws_callback_on_writable(connection.wsi);
        }
    }
}

int WebService::confirmUpgrade(lws* wsi, const char* protocol) {
    Connection* connection = connectionOf(wsi);
    if (!connection || std::strcmp(protocol, "websocket") != 0) return -1;
    std::string origin = requestHeader(wsi, WSI_TOKEN_ORIGIN);
    if (!sameOrigin(origin, requestHeader(wsi, WSI_TOKEN_HOST))) {
        bridge_->log(connection->peer, "refused: a WebSocket from another site's page (Origin: " +
                                           (origin.empty() ? std::string("none") : origin) + ")");
        return lws_return_http_status(wsi, HTTP_STATUS_FORBIDDEN, nullptr) ? -1 : 1;
    }
    if (!settings_.proxy.empty() && connection->address == settings_.proxy) {
        auto forwarded = forwardedAddress(requestHeader(wsi, WSI_TOKEN_X_FORWARDED_FOR));
        if (forwarded) connection->callerAddress = *forwarded;
    }
    return 0;
}

void WebService::established(lws* wsi) {
    Connection* connection = connectionOf(wsi);
    if (!connection) return;
    connection->wsi = wsi;
    connection->channel = std::make_shared<WebChannel>(bridge_);
    std::string peer = connection->callerAddress == connection->address
                           ? connection->peer
                           : connection->callerAddress + " via " + connection->peer;
    bridge_->addCaller({connection->channel, connection->callerAddress, peer});
}

int WebService::received(lws* wsi, const void* data, std::size_t len) {
    Connection* connection = connectionOf(wsi);
    if (!connection || !connection->channel) return -1;
    if (lws_is_first_fragment(wsi)) connection->messageBytes = 0;
    connection->messageBytes += len;
    if (connection->messageBytes + lws_remaining_packet_payload(wsi) > kMessageLimit) {
        connection->closeReason =
            "the client sent a message longer than " + std::to_string(kMessageLimit) + " bytes";
        lws_close_reason(wsi, LWS_CLOSE_STATUS_MESSAGE_TOO_LARGE, nullptr, 0);
        return -1;
    }
    connection->channel->received({static_cast<const char*>(data), len});
    return 0;
}

int WebService::writeable(lws* wsi) {
    Connection* connection = connectionOf(wsi);
    if (!connection || !connection->channel) return 0;
    WebChannel& channel = *connection->channel;
    if (channel.dropped()) return -1;
    std::string screen = channel.takeScreen(kFrameLimit);
    if (screen.empty()) {
        if (!channel.finishing()) return 0;
        lws_close_reason(wsi, LWS_CLOSE_STATUS_NORMAL, nullptr, 0);
        return -1;
    }
    std::vector<unsigned char> frame(LWS_PRE + screen.size());
    std::memcpy(frame.data() + LWS_PRE, screen.data(), screen.size());
    if (lws_write(wsi, frame.data() + LWS_PRE, screen.size(), LWS_WRITE_BINARY) <
        static_cast<int>(screen.size()))
        return -1;
    if (channel.waiting()) lws_callback_on_writable(wsi);
    return 0;
}

void WebService::forget(lws* wsi) {
    Connection* connection = connectionOf(wsi);
    auto it = connections_.find(connection);
    if (it == connections_.end()) return;
    if (connection->channel)
        connection->channel->closed(connection->closeReason.empty() ? "the caller hung up"
                                                                    : connection->closeReason);
    bridge_->uncount(connection->address);
    connections_.erase(it);
}

int WebService::onHttp(lws* wsi, lws_callback_reasons reason, void* user, void* in,
                       std::size_t len) {
    switch (reason) {
        case LWS_CALLBACK_EVENT_WAIT_CANCELLED: {
            WebService& self = of(wsi);
            self.adoptHanded();
            self.serviceChannels();
            return 0;
        }
        case LWS_CALLBACK_HTTP_CONFIRM_UPGRADE:
            return of(wsi).confirmUpgrade(wsi, static_cast<const char*>(in));
        case LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION:
            return 1;  // a WebSocket without the game's protocol
        case LWS_CALLBACK_HTTP:
            return answerHttp(wsi, of(wsi).settings_.root, of(wsi).settings_.scoresFile,
                              {static_cast<const char*>(in), len});
        case LWS_CALLBACK_WSI_DESTROY:
            of(wsi).forget(wsi);
            return 0;
        default:
            return lws_callback_http_dummy(wsi, reason, user, in, len);
    }
}

int WebService::onSocket(lws* wsi, lws_callback_reasons reason, void*, void* in, std::size_t len) {
    switch (reason) {
        case LWS_CALLBACK_ESTABLISHED:
            of(wsi).established(wsi);
            return 0;
        case LWS_CALLBACK_RECEIVE:
            return of(wsi).received(wsi, in, len);
        case LWS_CALLBACK_SERVER_WRITEABLE:
            return of(wsi).writeable(wsi);
        case LWS_CALLBACK_WSI_DESTROY:
            of(wsi).forget(wsi);
            return 0;
        default:
            return 0;
    }
}

}  // namespace vex::host
