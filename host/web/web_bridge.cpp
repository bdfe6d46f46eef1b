// What the host's thread and the web thread share: the sockets handed over for the web thread
// to serve, the WebSocket callers handed back, each caller's keys and screen on their way, the
// count of connections per address and the web thread's log lines, under a lock; an eventfd
// wakes the host's poll loop, and lws_cancel_service the web thread's.
#include "host/web/web_bridge.h"

#include <libwebsockets.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "host/accounts/password_hash.h"

namespace vex::host {
namespace {

// Log lines of the web thread that wait for the host; more are dropped.
constexpr std::size_t kLogLimit = 64;

}  // namespace

// lastSent_ starts at the present, so a wait measured from it begins with the channel and not at
// the clock's epoch.
WebChannel::WebChannel(std::shared_ptr<WebBridge> bridge)
    : bridge_(std::move(bridge)), lastSent_(SteadyClock::now()) {}

void WebChannel::takeKeys(std::string& into) {
    std::lock_guard lock(bridge_->mutex());
    into += keys_;
    wipe(keys_);  // they may be a password
}

void WebChannel::send(std::string_view bytes) {
    if (bytes.empty()) return;
    std::lock_guard lock(bridge_->mutex());
    if (gone_ || finishing_ || dropped_) return;
    // Only the step from empty to filled wakes the web thread; text added later joins what it has
    // already been woken for. The time restarts here too, so a quiet spell before this output does
    // not count as a client that takes nothing.
    if (screen_.empty()) {
        lastSent_ = SteadyClock::now();
        bridge_->wakeWebLocked();
    }
    screen_.append(bytes);
}

// Leaves screen_ as it is, so the web thread can still take the last output, whereas drop()
// discards it. Either way send() adds nothing more.
void WebChannel::finish() {
    std::lock_guard lock(bridge_->mutex());
    finishing_ = true;
    bridge_->wakeWebLocked();
}

void WebChannel::drop() {
    std::lock_guard lock(bridge_->mutex());
    if (gone_) return;
    dropped_ = true;
    screen_.clear();
    bridge_->wakeWebLocked();
}

std::size_t WebChannel::unsent() const {
    std::lock_guard lock(bridge_->mutex());
    return screen_.size();
}

SteadyClock::time_point WebChannel::lastSent() const {
    std::lock_guard lock(bridge_->mutex());
    return lastSent_;
}

bool WebChannel::gone() const {
    std::lock_guard lock(bridge_->mutex());
    return gone_;
}

std::string WebChannel::goneReason() const {
    std::lock_guard lock(bridge_->mutex());
    return goneReason_;
}

void WebChannel::received(std::string_view bytes) {
    {
        std::lock_guard lock(bridge_->mutex());
        if (finishing_ || dropped_) return;
        // Keeps only what fits: with room for 10 more bytes, 25 arriving bytes leave their first
        // 10. The min stops the subtraction from wrapping when the buffer is full.
        keys_.append(bytes.substr(0, kKeysLimit - std::min(kKeysLimit, keys_.size())));
    }
    bridge_->wakeHost();
}

// Takes from the front and leaves the rest: of 5000 bytes with a limit of 4096, 904 stay for the
// next call. The host is woken because unsent() has shrunk.
std::string WebChannel::takeScreen(std::size_t limit) {
    std::string out;
    {
        std::lock_guard lock(bridge_->mutex());
        out = screen_.substr(0, limit);
        screen_.erase(0, out.size());
        if (!out.empty()) lastSent_ = SteadyClock::now();
    }
    if (!out.empty()) bridge_->wakeHost();
    return out;
}

bool WebChannel::finishing() const {
    std::lock_guard lock(bridge_->mutex());
    return finishing_;
}

bool WebChannel::dropped() const {
    std::lock_guard lock(bridge_->mutex());
    return dropped_;
}

// True for a finish or a drop even with an empty screen, since the web thread has to act on those
// as well.
bool WebChannel::waiting() const {
    std::lock_guard lock(bridge_->mutex());
    return !screen_.empty() || finishing_ || dropped_;
}

// The first reason is the one that stays. The screen is cleared because nobody can take it now,
// which brings unsent() to 0.
void WebChannel::closed(const std::string& why) {
    {
        std::lock_guard lock(bridge_->mutex());
        if (gone_) return;
        gone_ = true;
        goneReason_ = why;
        screen_.clear();
    }
    bridge_->wakeHost();
}

WebBridge::WebBridge() : event_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WebBridge::~WebBridge() {
    if (event_ >= 0) ::close(event_);
}

// The eventfd adds up its writes, so several wakes may reach the host as one; after a wake it has
// to look at everything that could have changed, not at one item.
void WebBridge::wakeHost() {
    std::uint64_t one = 1;
    if (::write(event_, &one, sizeof one) < 0) {
        // The counter is full: the host has a wake waiting anyway.
    }
}

// One read resets the counter to zero. It belongs before the queues are emptied: an item added
// between emptying them and this read would lose its wake.
void WebBridge::takeWakes() {
    std::uint64_t count = 0;
    if (::read(event_, &count, sizeof count) < 0) {
        // Nothing was waiting.
    }
}

// Shares the mutex with wakeWebLocked's callers, so once attach(nullptr) has returned, no wake can
// still be using the former context.
void WebBridge::attach(lws_context* context) {
    std::lock_guard lock(mutex_);
    context_ = context;
}

// The caller holds the mutex. Without a context this does nothing, and what was queued waits until
// the web thread looks for it.
void WebBridge::wakeWebLocked() {
    if (context_) lws_cancel_service(context_);
}

bool WebBridge::count(const std::string& address, bool limited) {
    std::lock_guard lock(mutex_);
    // The lookup creates an entry of 0 for a new address. A refusal removes it again, so refused
    // addresses do not pile up in the map. An unlimited address still counts toward the total and
    // is bound by it.
    std::size_t& fromAddress = perAddress_[address];
    if (connections_ >= kConnections || (limited && fromAddress >= kPerAddress)) {
        if (fromAddress == 0) perAddress_.erase(address);
        return false;
    }
    ++fromAddress;
    ++connections_;
    return true;
}

void WebBridge::uncount(const std::string& address) {
    std::lock_guard lock(mutex_);
    auto it = perAddress_.find(address);
    // An address that is not counted changes nothing, which keeps connections_ from wrapping below
    // zero. Each count() that returned true needs one uncount().
    if (it == perAddress_.end()) return;
    --connections_;
    if (--it->second == 0) perAddress_.erase(it);
}

void WebBridge::hand(Accepted connection) {
    std::lock_guard lock(mutex_);
    handed_.push_back(std::move(connection));
    wakeWebLocked();
}

std::vector<Accepted> WebBridge::takeHanded() {
    std::lock_guard lock(mutex_);
    // Swapping in an empty list keeps the lock short: the caller works through the connections
    // without holding it.
    return std::exchange(handed_, {});
}

void WebBridge::addCaller(Caller caller) {
    {
        std::lock_guard lock(mutex_);
        callers_.push_back(std::move(caller));
    }
    wakeHost();
}

std::vector<WebBridge::Caller> WebBridge::takeCallers() {
    std::lock_guard lock(mutex_);
    return std::exchange(callers_, {});
}

void WebBridge::log(std::string peer, std::string text) {
    {
        // Log lines have a mutex of their own, so a thread that already holds mutex_ can log
        // without locking itself out.
        std::lock_guard lock(logMutex_);
        // A dropped line needs no wake, because the lines already waiting have each sent one.
        if (logLines_.size() >= kLogLimit) return;
        logLines_.emplace_back(std::move(peer), std::move(text));
    }
    wakeHost();
}

std::vector<std::pair<std::string, std::string>> WebBridge::takeLogLines() {
    std::lock_guard lock(logMutex_);
    return std::exchange(logLines_, {});
}

}  // namespace vex::host
