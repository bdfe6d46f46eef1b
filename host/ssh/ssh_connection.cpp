// One ssh caller's connection, run in a thread of its own with libssh's blocking server: the
// key exchange, password authentication, and one shell on a pseudo-terminal, every other request
// refused. It talks to the host's loop through two socket pairs: one carries the caller's keys
// and screen as they are, the other notes (SshNote) for what only the loop can answer (is this
// the account's password?) or should log. The thread never touches the host's own state.
#include "host/ssh/ssh_connection.h"

#include <libssh/callbacks.h>
#include <libssh/server.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>

#include "host/accounts/password_hash.h"
#include "host/base/write_all.h"
#include "host/ssh/ssh_names.h"

namespace vex::host {
namespace {

using Clock = std::chrono::steady_clock;

// libssh's limit for one blocking step: the key exchange, or a write held up by the caller's
// window. The loop ends a connection that takes longer at its own limits anyway.
constexpr long kBlockingSeconds = 60;
// After the shell's end, how long the caller has to close the connection in turn.
constexpr int kClosingMs = 5000;
constexpr std::size_t kNoteLimit = 4096;
constexpr std::size_t kScreenChunk = 16384;

class Connection {
  public:
    explicit Connection(const SshConnectionSetup& setup);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    void run();

  private:
    static Connection& of(void* self) { return *static_cast<Connection*>(self); }
    static int onNone(ssh_session, const char* user, void* self);
    static int onPassword(ssh_session, const char* user, const char* password, void* self);
    static ssh_channel onSessionChannel(ssh_session, void* self);
    static int onOtherRequest(ssh_session, ssh_message message, void* self);
    static int onPty(ssh_session, ssh_channel, const char* term, int width, int height, int, int,
                     void* self);
    static int onShell(ssh_session, ssh_channel, void* self);
    static int onExec(ssh_session, ssh_channel, const char*, void* self);
    static int onSubsystem(ssh_session, ssh_channel, const char* name, void* self);
    static int onEnv(ssh_session, ssh_channel, const char*, const char*, void*) { return -1; }
    static void onAgent(ssh_session, ssh_channel, void* self);
    static int onWindowChange(ssh_session, ssh_channel, int, int, int, int, void*) { return 0; }
    static int onData(ssh_session, ssh_channel, void* data, uint32_t length, int isStderr,
                      void* self);
    static void onChannelEnd(ssh_session, ssh_channel, void* self) {
        of(self).channelEnded_ = true;
    }

    int checkPassword(const char* user, const char* password);
    // A request refused after the caller logged in gets a line in the log.
    void refused(const std::string& what);
    void takeNote();
    void step();
    void sendScreen();
    void closeChannel();
    bool connected() const;
    void sayGoodbye(const std::string& words) { farewell_ = words.empty() ? "Goodbye." : words; }
    // A refusal, with the sysop's line after it.
    void refuse(const std::string& words) {
        sayGoodbye(contact_.empty() ? words : words + " " + contact_);
    }
    void end(const std::string& why) {
        if (reason_.empty()) reason_ = why;
    }

    ssh_session session_;
    int data_, control_;
    bool registrationOpen_;
    std::string contact_;
    ssh_event event_ = nullptr;
    ssh_channel channel_ = nullptr;
    ssh_server_callbacks_struct server_{};
    ssh_channel_callbacks_struct channelCallbacks_{};
    bool authenticated_ = false;
    bool pty_ = false, shell_ = false, shellTold_ = false, channelEnded_ = false;
    std::string terminal_ = "unknown";
    int width_ = 0, height_ = 0;
    std::string farewell_;  // the caller is disconnected with these words
    std::string reason_;    // why the connection is over; empty while it goes on
};

Connection::Connection(const SshConnectionSetup& setup)
    : session_(setup.session),
      data_(setup.data),
      control_(setup.control),
      registrationOpen_(setup.registrationOpen),
      contact_(setup.contact) {}

Connection::~Connection() {
    if (event_) {
        ssh_event_remove_session(event_, session_);
        ssh_event_free(event_);
    }
    ssh_free(session_);
    ::close(data_);
    ::close(control_);
}

void Connection::run() {
    ssh_options_set(session_, SSH_OPTIONS_TIMEOUT, &kBlockingSeconds);
    ssh_callbacks_init(&server_);
    server_.userdata = this;
    server_.auth_none_function = onNone;
    server_.auth_password_function = onPassword;
    server_.channel_open_request_session_function = onSessionChannel;
    ssh_set_server_callbacks(session_, &server_);
    ssh_set_message_callback(session_, onOtherRequest, this);
    ssh_set_auth_methods(session_, SSH_AUTH_METHOD_PASSWORD);
    if (ssh_handle_key_exchange(session_) != SSH_OK) {
        end("the key exchange failed: " + printable(ssh_get_error(session_)));
    } else {
        event_ = ssh_event_new();
        ssh_event_add_session(event_, session_);
    }
    while (reason_.empty()) step();
    sendNote(control_, SshNote::Ended, reason_);
}

bool Connection::connected() const {
    return ssh_is_connected(session_) &&
           !(ssh_get_status(session_) & (SSH_CLOSED | SSH_CLOSED_ERROR));
}

void Connection::step() {
    int fd = ssh_get_fd(session_);
    pollfd fds[3] = {
        {control_, POLLIN, 0},
        {fd,
         static_cast<short>(POLLIN |
                            (ssh_get_poll_flags(session_) & SSH_WRITE_PENDING ? POLLOUT : 0)),
         0},
        {shellTold_ ? data_ : -1, POLLIN, 0},
    };
    if (::poll(fds, 3, 1000) < 0 && errno != EINTR) {
        end("the connection's thread cannot wait");
        return;
    }
    if (fds[0].revents) takeNote();
    ssh_event_dopoll(event_, 0);
    if (!farewell_.empty()) {
        ssh_session_set_disconnect_message(session_, farewell_.c_str());
        // libssh closes the socket straight after queueing its disconnection, and writes at once
        // only to a socket it knows to be writable: what waits goes first, then the socket is
        // declared writable, so that the words go out.
        ssh_blocking_flush(session_, kClosingMs);
        ssh_set_fd_towrite(session_);
        ssh_disconnect(session_);
        end(authenticated_ ? "told goodbye" : "the login failed");
        return;
    }
    if (!connected() || channelEnded_) {
        end("the caller hung up");
        return;
    }
    if (shell_ && !shellTold_) {
        shellTold_ = true;
        sendNote(control_, SshNote::Shell,
                 terminal_ + " " + std::to_string(width_) + "x" + std::to_string(height_));
    }
    if (fds[2].revents) sendScreen();
}

void Connection::takeNote() {
    bool closed = false;
    auto note = readNote(control_, closed);
    if (note && note->first == SshNote::Farewell) sayGoodbye(note->second);
    if (closed) end("the host let the caller go");
}

// The caller's screen from the loop goes out on the channel; the end of it ends the shell.
void Connection::sendScreen() {
    char buf[kScreenChunk];
    ssize_t n = ::read(data_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) return;
    if (n <= 0) {
        closeChannel();
        end("done");
        return;
    }
    for (ssize_t done = 0; done < n;) {
        int sent = ssh_channel_write(channel_, buf + done, static_cast<uint32_t>(n - done));
        if (sent == SSH_ERROR || !connected()) {
            end("the caller hung up");
            return;
        }
        done += sent;
    }
}

// Ends the shell as a server does: the exit status, the end of its output and the channel's
// close; then the caller, having seen it all, closes the connection.
void Connection::closeChannel() {
    ssh_channel_request_send_exit_status(channel_, 0);
    ssh_channel_send_eof(channel_);
    ssh_channel_close(channel_);
    auto until = Clock::now() + std::chrono::milliseconds(kClosingMs);
    while (connected() && Clock::now() < until) {
        ssh_event_dopoll(event_, 100);
    }
}

int Connection::onNone(ssh_session, const char* user, void* self) {
    Connection& c = of(self);
    if (!asksForNewAccount(user)) return SSH_AUTH_DENIED;
    if (!c.registrationOpen_) {
        c.refuse("This host takes no new accounts.");
        return SSH_AUTH_DENIED;
    }
    c.authenticated_ = true;
    return SSH_AUTH_SUCCESS;
}

int Connection::onPassword(ssh_session session, const char* user, const char* password,
                           void* self) {
    if (asksForNewAccount(user)) return onNone(session, user, self);
    return of(self).checkPassword(user, password);
}

// The loop checks the password (the accounts and the slow hashes are its own); a wrong one is
// answered only after the wait the loop asks for.
int Connection::checkPassword(const char* user, const char* password) {
    std::string note = std::string(user).substr(0, kNoteLimit / 4) + '\0' +
                       std::string(password).substr(0, kNoteLimit / 4);
    bool sent = sendNote(control_, SshNote::Password, note);
    wipe(note);
    bool closed = !sent;
    std::optional<std::pair<SshNote, std::string>> answer;
    while (!closed && !answer) {
        pollfd p{control_, POLLIN, 0};
        if (::poll(&p, 1, -1) < 0 && errno != EINTR) closed = true;
        if (p.revents) answer = readNote(control_, closed);
    }
    if (answer && answer->first == SshNote::Accepted) {
        authenticated_ = true;
        return SSH_AUTH_SUCCESS;
    }
    if (answer && answer->first == SshNote::Farewell) {
        sayGoodbye(answer->second);
        return SSH_AUTH_DENIED;
    }
    if (!answer || answer->first != SshNote::Denied) {
        end("the host let the caller go");
        return SSH_AUTH_DENIED;
    }
    int waitMs = 0;
    std::from_chars(answer->second.data(), answer->second.data() + answer->second.size(), waitMs);
    pollfd p{control_, POLLIN, 0};
    if (::poll(&p, 1, waitMs) > 0) takeNote();
    if (answer->second.ends_with(" last")) refuse("Wrong password. Goodbye.");
    return SSH_AUTH_DENIED;
}

ssh_channel Connection::onSessionChannel(ssh_session session, void* self) {
    Connection& c = of(self);
    if (!c.authenticated_) return nullptr;
    if (c.channel_) {
        c.refused("a second session");
        return nullptr;
    }
    c.channel_ = ssh_channel_new(session);
    ssh_channel_callbacks_struct& cb = c.channelCallbacks_;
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
    ssh_set_channel_callbacks(c.channel_, &cb);
    return c.channel_;
}

// Whatever the callbacks do not take: refused with libssh's default answer, and the forwarding
// requests named in the log.
int Connection::onOtherRequest(ssh_session, ssh_message message, void* self) {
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

int Connection::onPty(ssh_session, ssh_channel, const char* term, int width, int height, int, int,
                      void* self) {
    Connection& c = of(self);
    if (c.pty_ || c.shell_) return -1;
    c.pty_ = true;
    c.terminal_ = printable(term);
    c.width_ = width;
    c.height_ = height;
    return 0;
}

int Connection::onShell(ssh_session, ssh_channel, void* self) {
    Connection& c = of(self);
    if (c.shell_) return -1;
    if (!c.pty_) {
        c.refused("a shell without a terminal");
        return -1;
    }
    c.shell_ = true;
    return 0;
}

int Connection::onExec(ssh_session, ssh_channel, const char*, void* self) {
    of(self).refused("an exec request");
    return -1;
}

int Connection::onSubsystem(ssh_session, ssh_channel, const char* name, void* self) {
    of(self).refused("the subsystem " + printable(name));
    return -1;
}

void Connection::onAgent(ssh_session, ssh_channel, void* self) {
    of(self).refused("agent forwarding");
}

// The caller's keys go to the loop as they come; the loop always reads them.
int Connection::onData(ssh_session, ssh_channel, void* data, uint32_t length, int isStderr,
                       void* self) {
    Connection& c = of(self);
    if (c.shell_ && !isStderr && !writeAll(c.data_, {static_cast<const char*>(data), length}))
        c.end("the host let the caller go");
    return static_cast<int>(length);
}

void Connection::refused(const std::string& what) {
    if (authenticated_) sendNote(control_, SshNote::Refused, "refused " + what);
}

}  // namespace

bool sendNote(int fd, SshNote note, std::string_view text) {
    std::string bytes(1, static_cast<char>(note));
    bytes.append(text.substr(0, kNoteLimit - 1));
    bool ok =
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    wipe(bytes);
    return ok;
}

std::optional<std::pair<SshNote, std::string>> readNote(int fd, bool& closed) {
    char buf[kNoteLimit];
    ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return std::nullopt;
    if (n <= 0) {
        closed = true;
        return std::nullopt;
    }
    std::pair<SshNote, std::string> note{static_cast<SshNote>(buf[0]),
                                         std::string(buf + 1, static_cast<std::size_t>(n - 1))};
    explicit_bzero(buf, static_cast<std::size_t>(n));
    return note;
}

void runSshConnection(SshConnectionSetup setup) {
    Connection(setup).run();
}

}  // namespace vex::host
