// A caller on ssh, spoken on the host's loop with libssh's non-blocking server: the key
// exchange, password authentication, and one shell on a pseudo-terminal, every other request
// refused. A password is checked on the password worker and answered when its answer comes (a
// wrong one only after the address's wait, as on telnet), so the loop never waits for it.
#include "host/ssh/ssh_link.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "host/accounts/login_dialog.h"
#include "host/accounts/password_hash.h"
#include "host/accounts/public_key.h"
#include "host/ssh/ssh_names.h"

namespace vex::host {
namespace {

// The most of the caller's screen that goes into one write on the channel.
constexpr std::size_t kScreenChunk = 16384;
// What a caller who asked for a command is told before the request is refused.
constexpr char kNoCommands[] =
    "Vexmoor offers its game on this host and runs no commands: connect without one to play.\n";

// A message meant for a terminal, as the one line of an ssh disconnection.
std::string oneLine(const std::string& text) {
    std::string line;
    for (char c : text) {
        if (c != '\r' && c != '\n') {
            line.push_back(c);
        } else if (!line.empty() && line.back() != ' ') {
            line.push_back(' ');
        }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// libssh's password callback must answer at once, and the slow hash takes longer than the loop
// may wait: the request's message is the one way to answer later. libssh marks the message's
// password and public key calls deprecated in favour of its callbacks, but keeps them; the
// host takes every request before the login from its queue, the public keys with the passwords.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
std::string passwordOf(ssh_message message) {
    const char* password = ssh_message_auth_password(message);
    return password ? password : "";
}

// The key a public key request offers, in the form the accounts keep, and whether the client
// has signed with it (libssh has checked the signature then): empty for no key.
std::pair<std::string, bool> publicKeyOf(ssh_message message) {
    std::string key = publicKeyText(ssh_message_auth_pubkey(message));
    return {key, ssh_message_auth_publickey_state(message) == SSH_PUBLICKEY_STATE_VALID};
}
#pragma GCC diagnostic pop

// Public keys one connection may offer before it is let go: a client offers the keys it has
// one by one, and none of them is a guess at a secret.
constexpr int kKeyTries = 16;

}  // namespace

bool acceptOnBind(ssh_bind bind, ssh_session session, int fd) {
    struct stat before {};
    ::fstat(fd, &before);
    if (ssh_bind_accept_fd(bind, session, fd) == SSH_OK) return true;
    ssh_free(session);
    struct stat after {};
    if (::fstat(fd, &after) == 0 && after.st_dev == before.st_dev && after.st_ino == before.st_ino)
        ::close(fd);
    return false;
}

SshLink::SshLink(HostContext& host, ssh_bind bind, Accepted caller)
    : CallerLink(caller.address, caller.peer),
      host_(host),
      watch_(host.loop, [this](short) { onSocket(); }),
      answerAt_(host.loop, [this] { answerLate(); }),
      lastSent_(SteadyClock::now()) {
    session_ = ssh_new();
    if (!session_) ::close(caller.fd);
    if (!session_ || !acceptOnBind(bind, session_, caller.fd)) {
        session_ = nullptr;
        end("the host cannot take an ssh connection now");
        return;
    }
    ssh_set_blocking(session_, 0);
    // Until the caller has logged in, neither server nor message callbacks: with them, libssh
    // answers at once any request they leave, and without them every request waits in its queue
    // (ssh_message_get) until the host answers it, a password once the worker has checked it.
    ssh_set_auth_methods(session_, SSH_AUTH_METHOD_PASSWORD | SSH_AUTH_METHOD_PUBLICKEY);
    onSocket();
}

SshLink::~SshLink() {
    watch_.stop();
    answerAt_.cancel();
    if (pending_) ssh_message_free(pending_);
    if (event_) {
        ssh_event_remove_session(event_, session_);
        ssh_event_free(event_);
    }
    if (!session_) return;
    // Whatever it still says is sent without waiting, and the socket is closed.
    if (ssh_is_connected(session_)) ssh_disconnect(session_);
    ssh_free(session_);
}

void SshLink::onSocket() {
    if (stage_ == Stage::Gone) return;
    bool wasPending = writePending();
    if (stage_ == Stage::KeyExchange) {
        int rc = ssh_handle_key_exchange(session_);
        if (rc == SSH_ERROR) {
            end("the key exchange failed: " + printable(ssh_get_error(session_)));
        } else if (rc == SSH_OK) {
            stage_ = Stage::Connected;
            event_ = ssh_event_new();
            if (!event_ || ssh_event_add_session(event_, session_) != SSH_OK)
                end("the host cannot take an ssh connection now");
        }
    } else {
        ssh_event_dopoll(event_, 0);
    }
    if (stage_ == Stage::Connected) {
        // From the login on, the callbacks take every request.
        if (!authenticated_) takeRequests();
        if (command_ && !channelClosed_) {
            ssh_channel_write_stderr(channel_, kNoCommands, sizeof kNoCommands - 1);
            closeChannel(1);
        }
        sendScreen();
        settleWrites();
        bool open = ssh_is_connected(session_) &&
                    !(ssh_get_status(session_) & (SSH_CLOSED | SSH_CLOSED_ERROR));
        // Once the host has closed the channel, the caller's close of it is the answer; the
        // caller then ends the connection.
        if (!open || (callerClosed_ && !channelClosed_)) end("the caller hung up");
    }
    if (wasPending && !writePending()) lastSent_ = SteadyClock::now();
    settle();
}

void SshLink::settle() {
    if (stage_ != Stage::Gone && !farewell_.empty() && !writePending()) disconnect();
    rewatch();
    changed();
}

void SshLink::takeRequests() {
    while (stage_ == Stage::Connected) {
        ssh_message message = ssh_message_get(session_);
        if (!message) return;
        request(message);
    }
}

// A request of the caller's before the login: by "new" or by an account's password; anything
// else is refused with libssh's default answer.
void SshLink::request(ssh_message message) {
    int type = ssh_message_type(message), subtype = ssh_message_subtype(message);
    bool login = type == SSH_REQUEST_AUTH && !authenticated_ && !pending_ && farewell_.empty();
    if (login && (subtype == SSH_AUTH_METHOD_NONE || subtype == SSH_AUTH_METHOD_PASSWORD)) {
        const char* name = ssh_message_auth_user(message);
        std::string user = name ? name : "";
        if (asksForNewAccount(user)) {
            if (newPlayer()) {
                ssh_message_auth_reply_success(message, 0);
                loggedIn();
            } else {
                ssh_message_reply_default(message);
            }
            ssh_message_free(message);
            return;
        }
        if (subtype == SSH_AUTH_METHOD_PASSWORD) {
            pending_ = message;
            std::string password = passwordOf(message);
            checkPassword(user, password);
            wipe(password);
            return;
        }
    }
    if (login && subtype == SSH_AUTH_METHOD_PUBLICKEY) {
        const char* name = ssh_message_auth_user(message);
        checkKey(message, name ? name : "");
        ssh_message_free(message);
        return;
    }
    ssh_message_reply_default(message);
    ssh_message_free(message);
}

// A public key of the account that user names is taken at once: a probe is told it will do,
// and a request signed with it logs the caller in. Any other key is refused, and a client that
// offers too many is let go.
void SshLink::checkKey(ssh_message message, const std::string& user) {
    auto [key, signedWith] = publicKeyOf(message);
    std::string error;
    if (!host_.accounts.refresh(error)) host_.log.line("", error);
    const Account* account = accountForUser(host_.accounts.accounts(), user);
    bool theirs = account && !key.empty() &&
                  std::find(account->keys.begin(), account->keys.end(), key) != account->keys.end();
    if (theirs && !signedWith) {
        ssh_message_auth_reply_pk_ok_simple(message);
    } else if (theirs) {
        account_ = account->name;
        authenticated_ = true;
        ssh_message_auth_reply_success(message, 0);
        host_.log.line(peer(), "authenticated by an ssh key of " + account->name);
        loggedIn();
    } else {
        ssh_message_reply_default(message);
        if (++keyTries_ >= kKeyTries) refuse("Too many keys. Goodbye.");
    }
}

// User "new" comes in without a password, to make an account at the login questions, unless
// the host takes no new accounts.
bool SshLink::newPlayer() {
    if (!host_.options.registration.open) {
        refuse("This host takes no new accounts.");
        return false;
    }
    authenticated_ = true;
    return true;
}

// From the login on, libssh's callbacks take the session channel and its requests, and the
// message callback sees what they leave (answered with libssh's default).
void SshLink::loggedIn() {
    ssh_callbacks_init(&server_);
    server_.userdata = this;
    server_.channel_open_request_session_function = onSessionChannel;
    ssh_set_server_callbacks(session_, &server_);
    ssh_set_message_callback(session_, onOtherRequest, this);
}

int SshLink::onOtherRequest(ssh_session, ssh_message message, void* self) {
    int type = ssh_message_type(message), subtype = ssh_message_subtype(message);
    if ((type == SSH_REQUEST_CHANNEL_OPEN &&
         (subtype == SSH_CHANNEL_DIRECT_TCPIP || subtype == SSH_CHANNEL_FORWARDED_TCPIP)) ||
        (type == SSH_REQUEST_GLOBAL && subtype == SSH_GLOBAL_REQUEST_TCPIP_FORWARD)) {
        of(self).refused("port forwarding");
    } else if ((type == SSH_REQUEST_CHANNEL && subtype == SSH_CHANNEL_REQUEST_X11) ||
               (type == SSH_REQUEST_CHANNEL_OPEN && subtype == SSH_CHANNEL_X11)) {
        of(self).refused("X11 forwarding");
    }
    return 1;
}

ssh_channel SshLink::onSessionChannel(ssh_session session, void* self) {
    SshLink& link = of(self);
    if (link.channel_) {
        link.refused("a second session");
        return nullptr;
    }
    link.channel_ = ssh_channel_new(session);
    ssh_channel_callbacks_struct& cb = link.channelCallbacks_;
    ssh_callbacks_init(&cb);
    cb.userdata = self;
    cb.channel_data_function = onData;
    cb.channel_eof_function = onChannelEnd;
    cb.channel_close_function = onChannelEnd;
    cb.channel_pty_request_function = onPty;
    cb.channel_shell_request_function = onShell;
    cb.channel_exec_request_function = onExec;
    cb.channel_subsystem_request_function = onSubsystem;
    cb.channel_env_request_function = onEnv;
    cb.channel_auth_agent_req_function = onAgent;
    cb.channel_pty_window_change_function = onWindowChange;
    ssh_set_channel_callbacks(link.channel_, &cb);
    return link.channel_;
}

// The password of the account that user names goes to the password checks; the request is
// answered when their answer comes.
void SshLink::checkPassword(const std::string& user, const std::string& password) {
    std::string error;
    if (!host_.accounts.refresh(error)) host_.log.line("", error);
    const Account* account = accountForUser(host_.accounts.accounts(), user);
    auto now = SteadyClock::now();
    if (!account) {
        deny(host_.checks.refuse(address(), peer(),
                                 "no account for the ssh user " + printable(user), now));
        return;
    }
    checking_ = account->name;
    bool known = std::find(account->recent.begin(), account->recent.end(), address()) !=
                 account->recent.end();
    ticket_ = host_.checks.request(
        {address(), peer(), account->name, known, password, account->hash}, now);
}

bool SshLink::takeAnswer(const PasswordChecks::Answer& answer) {
    if (ticket_ == 0 || answer.ticket != ticket_) return false;
    ticket_ = 0;
    if (stage_ == Stage::Gone) return true;
    if (answer.matches) {
        account_ = checking_;
        authenticated_ = true;
        ssh_message_auth_reply_success(pending_, 0);
        ssh_message_free(pending_);
        pending_ = nullptr;
        loggedIn();
    } else {
        deny(answer.answerAt);
    }
    settle();
    return true;
}

// A wrong password is answered when the checks say the caller may hear so; after the last try
// the caller is told goodbye.
void SshLink::deny(SteadyClock::time_point answerAt) {
    lastTry_ = ++wrongPasswords_ >= LoginDialog::kTries;
    answerAt_.at(answerAt);
}

void SshLink::answerLate() {
    if (!pending_ || stage_ == Stage::Gone) return;
    ssh_message_reply_default(pending_);
    ssh_message_free(pending_);
    pending_ = nullptr;
    if (lastTry_) refuse("Wrong password. Goodbye.");
    settle();
}

void SshLink::send(std::string_view bytes) {
    if (stage_ == Stage::Gone || finishing_) return;
    if (!shell_) {
        words_.append(bytes);
        return;
    }
    screen_.append(bytes);
    std::size_t keys = keys_.size();
    sendScreen();
    // libssh's poll may have brought keys, which the holder is told of.
    if (keys_.size() != keys) changed();
    rewatch();
}

std::size_t SshLink::unsent() const {
    return screen_.size() + (writePending() ? 1 : 0);
}

// The screen goes out as the channel's window takes it, and only while libssh has nothing
// waiting for the socket, so that what it holds stays within one piece.
void SshLink::sendScreen() {
    bool wrote = false;
    while (channel_ && !screen_.empty() && stage_ == Stage::Connected && !settleWrites()) {
        // libssh writes at once only to a socket it knows to be writable, and forgets that after
        // each write; nothing waits for this one, so it has room.
        ssh_set_fd_towrite(session_);
        std::size_t window = ssh_channel_window_size(channel_);
        std::size_t n = std::min({screen_.size(), window, kScreenChunk});
        if (n == 0) break;
        int sent = ssh_channel_write(channel_, screen_.data(), static_cast<uint32_t>(n));
        if (sent == SSH_ERROR) {
            end("the line failed: " + printable(ssh_get_error(session_)));
            return;
        }
        if (sent == 0) break;
        screen_.erase(0, static_cast<std::size_t>(sent));
        lastSent_ = SteadyClock::now();
        wrote = true;
    }
    if (wrote) settleWrites();
    if (finishing_ && shell_ && screen_.empty() && !channelClosed_) closeChannel(0);
}

// Ends the shell as a server does: the exit status, the end of its output and the channel's
// close; the caller, having seen it all, closes the connection.
void SshLink::closeChannel(int status) {
    ssh_channel_request_send_exit_status(channel_, status);
    ssh_channel_send_eof(channel_);
    ssh_channel_close(channel_);
    channelClosed_ = true;
}

void SshLink::finish() {
    if (stage_ == Stage::Gone || finishing_) return;
    finishing_ = true;
    if (shell_) {
        sendScreen();
    } else {
        sayGoodbye(oneLine(words_));
    }
    settle();
}

// libssh closes the socket straight after queueing its disconnection, and writes at once only
// to a socket it knows to be writable: this comes once nothing else waits to go, and the socket
// is declared writable, so that the words go out.
void SshLink::disconnect() {
    watch_.stop();
    ssh_session_set_disconnect_message(session_, farewell_.c_str());
    ssh_set_fd_towrite(session_);
    ssh_disconnect(session_);
    end(authenticated_ ? "told goodbye" : "the login failed");
}

// libssh asks for POLLOUT after each write of its own, to learn when the socket takes more, and
// leaves that unanswered when the same poll brings input: a poll or two of its own let it find at
// once that the socket has room, so that the loop watches for room, and wakes for it, only
// while libssh holds something back. True when it still does.
bool SshLink::settleWrites() {
    for (int polls = 0; polls < 2 && event_ && stage_ == Stage::Connected && writePending();
         ++polls)
        ssh_event_dopoll(event_, 0);
    return writePending();
}

bool SshLink::writePending() const {
    return session_ && (ssh_get_poll_flags(session_) & SSH_WRITE_PENDING);
}

void SshLink::rewatch() {
    if (stage_ == Stage::Gone) return;
    watch_.watch(ssh_get_fd(session_), static_cast<short>(POLLIN | (writePending() ? POLLOUT : 0)));
}

void SshLink::end(const std::string& why) {
    if (reason_.empty()) reason_ = why;
    stage_ = Stage::Gone;
    watch_.stop();
    answerAt_.cancel();
}

void SshLink::refused(const std::string& what) {
    if (authenticated_) host_.log.line(peer(), "refused " + what);
}

int SshLink::onPty(ssh_session, ssh_channel, const char* term, int width, int height, int, int,
                   void* self) {
    SshLink& link = of(self);
    if (link.pty_ || link.shell_) return -1;
    link.pty_ = true;
    link.terminal_ = printable(term);
    link.width_ = width;
    link.height_ = height;
    return 0;
}

int SshLink::onShell(ssh_session, ssh_channel, void* self) {
    SshLink& link = of(self);
    if (link.shell_) return -1;
    if (!link.pty_) {
        link.refused("a shell without a terminal");
        return -1;
    }
    link.shell_ = true;
    link.host_.log.line(link.peer(), "terminal " + link.terminal_ + " " +
                                         std::to_string(link.width_) + "x" +
                                         std::to_string(link.height_));
    return 0;
}

// A command is not run: the request is taken, so that the client shows what the channel
// brings, and the channel brings why, then its end with a failing exit status.
int SshLink::onExec(ssh_session, ssh_channel, const char*, void* self) {
    SshLink& link = of(self);
    if (link.shell_ || link.command_) return -1;
    link.command_ = true;
    link.refused("an exec request");
    return 0;
}

int SshLink::onSubsystem(ssh_session, ssh_channel, const char* name, void* self) {
    of(self).refused("the subsystem " + printable(name));
    return -1;
}

void SshLink::onAgent(ssh_session, ssh_channel, void* self) {
    of(self).refused("agent forwarding");
}

// The caller's keys wait for the session, which takes them after the round.
int SshLink::onData(ssh_session, ssh_channel, void* data, uint32_t length, int isStderr,
                    void* self) {
    SshLink& link = of(self);
    if (link.shell_ && !isStderr && !link.finishing_)
        link.keys_.append(static_cast<const char*>(data), length);
    return static_cast<int>(length);
}

void SshLink::onChannelEnd(ssh_session, ssh_channel, void* self) {
    of(self).callerClosed_ = true;
}

}  // namespace vex::host
