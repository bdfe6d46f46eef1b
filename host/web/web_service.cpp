// The web page's server: libwebsockets on the host's own loop, serving the page's files, the
// ranking at /scores and the WebSocket that carries a caller's keys and screen, on the
// connections the host accepts and hands it, over TLS when a certificate is given.
#include "host/web/web_service.h"

#include <cstdint>
#include <cstring>

#include "host/web/web_responses.h"

namespace vex::host {
namespace {

constexpr char kSocketProtocol[] = "vexmoor";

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

// The one service whose log takes the library's lines (the library's log is the process's);
// touched on the loop's thread only, as the library is.
WebService* logging = nullptr;

}  // namespace

WebService::WebService(EventLoop& loop, Settings settings, Log log,
                       std::function<void(std::unique_ptr<CallerLink>)> onCaller)
    : loop_(loop),
      owner_(loop.owner()),
      settings_(std::move(settings)),
      log_(std::move(log)),
      onCaller_(std::move(onCaller)) {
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
    owner_.check();
    destroyContext();
    if (logging == this) logging = nullptr;
}

// On a loop of the host's, the library's first call closes its handles, its connections'
// among them, which libuv lets go in rounds of their own; once they have gone, a second call
// frees the rest.
void WebService::destroyContext() {
    if (!context_) return;
    lws_context_destroy(context_);
    loop_.settle();
    lws_context_destroy(context_);
    context_ = nullptr;
}

void WebService::logLibraryLine(int, const char* line) {
    WebService* self = logging;
    if (!self) return;
    std::string text(line);
    // "[2026/03/05 20:14:07:1234] E: message\n": the message alone.
    if (std::size_t mark = text.find("] "); mark != std::string::npos) text.erase(0, mark + 2);
    if (text.size() > 3 && text[1] == ':' && text[2] == ' ') text.erase(0, 3);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (self->starting_) {
        self->startLines_.push_back(text);
    } else {
        self->log_("", "web server: " + text);
    }
}

bool WebService::start(std::string& error) {
    logging = this;
    starting_ = true;
    lws_set_log_level(LLL_ERR, logLibraryLine);
    lws_context_creation_info info{};
    info.port = CONTEXT_PORT_NO_LISTEN_SERVER;
    info.vhost_name = "zarnhost";
    info.protocols = protocols_.data();
    info.mounts = &mount_;
    info.headers = headers_.data();
    info.user = this;
    // The library's watchers and timers go on the host's own loop: the library's libuv
    // plugin, given the loop the host runs. (Its libev plugin, in this version, cannot move a
    // timer that is running to an earlier deadline, so that its limits came late.)
    void* loops[] = {loop_.native()};
    info.foreign_loops = loops;
    // HTTP/1.1 only: neither h2 over TLS nor h2c on plain HTTP (the upgrade is refused).
    info.alpn = "http/1.1";
    info.max_http_header_data = 4096;
    info.max_http_header_pool = WebConnections::kConnections;
    info.timeout_secs = 10;
    info.options = LWS_SERVER_OPTION_VALIDATE_UTF8 | LWS_SERVER_OPTION_LIBUV;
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
    starting_ = false;
    if (vhost_) return true;
    error = "the web server cannot start";
    const char* separator = ": ";
    for (const std::string& text : startLines_) {
        error += separator + text;
        separator = "; ";
    }
    destroyContext();
    logging = nullptr;
    return false;
}

WebService& WebService::of(lws* wsi) {
    return *static_cast<WebService*>(lws_context_user(lws_get_context(wsi)));
}

WebService::Connection* WebService::connectionOf(lws* wsi) {
    auto id = static_cast<WebConnections::Id>(
        reinterpret_cast<std::uintptr_t>(lws_get_opaque_user_data(wsi)));
    auto found = connections_.find(id);
    return found == connections_.end() ? nullptr : found->second.get();
}

bool WebService::adopt(Accepted accepted, SteadyClock::time_point now) {
    owner_.check();
    bool proxy = !settings_.proxy.empty() && accepted.address == settings_.proxy;
    WebConnections::Id id = ++lastId_;
    WebConnections::Admission admission = counts_.admit(id, accepted.address, !proxy, now);
    if (!admission.admitted) return false;
    if (admission.closes) {
        // No longer counted; the library closes it when the socket next has room, which a
        // connection that waits for a request has at once.
        auto closing = connections_.find(*admission.closes);
        if (closing != connections_.end() && closing->second->wsi) {
            closing->second->closeReason = "closed to make room";
            lws_callback_on_writable(closing->second->wsi);
        }
    }
    auto connection = std::make_unique<Connection>();
    connection->id = id;
    connection->address = accepted.address;
    connection->peer = accepted.peer;
    connection->callerAddress = accepted.address;
    Connection* record = connection.get();
    connections_.emplace(id, std::move(connection));
    lws_adopt_desc_t desc{};
    desc.vh = vhost_;
    desc.type = static_cast<lws_adoption_type>(LWS_ADOPT_SOCKET | LWS_ADOPT_HTTP |
                                               (secure() ? LWS_ADOPT_ALLOW_SSL : 0));
    desc.fd.sockfd = accepted.fd;
    desc.opaque = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
    lws* wsi = lws_adopt_descriptor_vhost_via_info(&desc);
    // On failure the library has closed the socket, and has let the connection go if it got
    // as far as knowing it, or lets it go in a later round (when its id finds nothing).
    if (connections_.count(id) == 0) return true;
    if (!wsi) {
        counts_.remove(id);
        connections_.erase(id);
        return true;
    }
    record->wsi = wsi;
    return true;
}

int WebService::answer(lws* wsi, std::string_view path) {
    Connection* connection = connectionOf(wsi);
    if (connection) counts_.answering(connection->id);
    bool sendingFile = false;
    int result = answerHttp(wsi, settings_.root, settings_.scoresFile, path, sendingFile);
    if (connection && !sendingFile) counts_.waiting(connection->id, SteadyClock::now());
    return result;
}

int WebService::confirmUpgrade(lws* wsi, const char* protocol) {
    Connection* connection = connectionOf(wsi);
    if (!connection || std::strcmp(protocol, "websocket") != 0) return -1;
    std::string origin = requestHeader(wsi, WSI_TOKEN_ORIGIN);
    std::string host = requestHeader(wsi, WSI_TOKEN_HOST);
    std::string refusal;
    if (!sameOrigin(origin, host)) {
        refusal = "a WebSocket from another site's page (Origin: " +
                  (origin.empty() ? std::string("none") : origin) + ")";
    } else if (!servedUnder(settings_.names, host)) {
        refusal = "a WebSocket for a name the page is not served under (Host: " + host + ")";
    }
    if (!refusal.empty()) {
        log_(connection->peer, "refused: " + refusal);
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
    counts_.upgraded(connection->id);
    connection->socket = true;
    std::string peer = connection->callerAddress == connection->address
                           ? connection->peer
                           : connection->callerAddress + " via " + connection->peer;
    onCaller_(
        std::make_unique<WebLink>(loop_, wsi, connection->link, connection->callerAddress, peer));
}

int WebService::received(lws* wsi, const void* data, std::size_t len) {
    Connection* connection = connectionOf(wsi);
    if (!connection || !connection->link) return -1;
    if (lws_is_first_fragment(wsi)) connection->messageBytes = 0;
    connection->messageBytes += len;
    if (connection->messageBytes + lws_remaining_packet_payload(wsi) > kMessageLimit) {
        connection->closeReason =
            "the client sent a message longer than " + std::to_string(kMessageLimit) + " bytes";
        lws_close_reason(wsi, LWS_CLOSE_STATUS_MESSAGE_TOO_LARGE, nullptr, 0);
        return -1;
    }
    connection->link->received({static_cast<const char*>(data), len});
    return 0;
}

void WebService::forget(lws* wsi) {
    Connection* connection = connectionOf(wsi);
    if (!connection) return;
    lws_set_opaque_user_data(wsi, nullptr);
    if (connection->link)
        connection->link->closed(connection->closeReason.empty() ? "the caller hung up"
                                                                 : connection->closeReason);
    counts_.remove(connection->id);
    connections_.erase(connection->id);
}

int WebService::onHttp(lws* wsi, lws_callback_reasons reason, void* user, void* in,
                       std::size_t len) {
    WebService& self = of(wsi);
    self.owner_.check();
    switch (reason) {
        case LWS_CALLBACK_HTTP_CONFIRM_UPGRADE:
            return self.confirmUpgrade(wsi, static_cast<const char*>(in));
        case LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION:
            return 1;  // a WebSocket without the game's protocol
        case LWS_CALLBACK_HTTP:
            return self.answer(wsi, {static_cast<const char*>(in), len});
        case LWS_CALLBACK_HTTP_FILE_COMPLETION:
            if (Connection* connection = self.connectionOf(wsi))
                self.counts_.waiting(connection->id, SteadyClock::now());
            return lws_callback_http_dummy(wsi, reason, user, in, len);
        case LWS_CALLBACK_HTTP_WRITEABLE:
            // A keep-alive connection closed to make room.
            if (Connection* connection = self.connectionOf(wsi);
                connection && !connection->closeReason.empty())
                return -1;
            return lws_callback_http_dummy(wsi, reason, user, in, len);
        case LWS_CALLBACK_WSI_DESTROY:
            self.forget(wsi);
            return 0;
        default:
            return lws_callback_http_dummy(wsi, reason, user, in, len);
    }
}

int WebService::onSocket(lws* wsi, lws_callback_reasons reason, void*, void* in, std::size_t len) {
    WebService& self = of(wsi);
    self.owner_.check();
    switch (reason) {
        case LWS_CALLBACK_ESTABLISHED:
            self.established(wsi);
            return 0;
        case LWS_CALLBACK_RECEIVE:
            return self.received(wsi, in, len);
        case LWS_CALLBACK_SERVER_WRITEABLE: {
            // A connection whose link has gone is closed.
            Connection* connection = self.connectionOf(wsi);
            return connection && connection->link ? connection->link->writeable() : -1;
        }
        case LWS_CALLBACK_WSI_DESTROY:
            self.forget(wsi);
            return 0;
        default:
            return 0;
    }
}

}  // namespace vex::host
