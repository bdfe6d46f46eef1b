// A caller on ssh, as the loop sees it: the connection's own thread (ssh_connection.h) does the
// protocol; the link relays the caller's keys and screen to and from it, checks the passwords
// it is asked about against the accounts (the slow hashes on the password worker, wrong ones
// answered late, as for telnet), and logs what the connection refused.
#include "host/ssh/ssh_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <system_error>

#include "host/accounts/login_dialog.h"
#include "host/accounts/password_hash.h"
#include "host/base/quiet_thread.h"
#include "host/ssh/ssh_connection.h"
#include "host/ssh/ssh_names.h"

namespace vex::host {

struct SshLink::Pairs {
    int data[2] = {-1, -1};     // the loop's end, then the connection's
    int control[2] = {-1, -1};  // the same
    Pairs() {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, data) != 0 ||
            ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, control) != 0)
            return;
        ::fcntl(data[0], F_SETFL, ::fcntl(data[0], F_GETFL) | O_NONBLOCK);
    }
    bool made() const { return data[0] >= 0 && control[0] >= 0; }
};

namespace {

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

}  // namespace

SshLink::SshLink(HostContext& host, ssh_bind bind, Accepted caller)
    : SshLink(host, bind, std::move(caller), Pairs()) {}

SshLink::SshLink(HostContext& host, ssh_bind bind, Accepted caller, Pairs pairs)
    : CallerLink(caller.address, caller.peer),
      host_(host),
      control_(pairs.control[0]),
      notes_(host.loop, [this](short) { readNotes(); }),
      stream_(
          host.loop, pairs.data[0], [this] { readScreen(); }, [this] { changed(); }) {
    notes_.watch(control_, POLLIN);
    ssh_session session = ssh_new();
    socket_ = ::fcntl(caller.fd, F_DUPFD_CLOEXEC, 0);
    bool accepted = pairs.made() && session && socket_ >= 0 &&
                    ssh_bind_accept_fd(bind, session, caller.fd) == SSH_OK;
    if (accepted) {
        try {
            thread_ = quietThread(
                runSshConnection,
                SshConnectionSetup{session, pairs.data[1], pairs.control[1],
                                   host.options.registration.open, host.options.contact});
        } catch (const std::system_error&) {
            ssh_free(session);  // closes the caller's socket
            session = nullptr;
            caller.fd = -1;
        }
        if (thread_.joinable()) return;
    }
    reason_ = "the host cannot take an ssh connection now";
    stream_.drop(reason_);
    for (int fd : {pairs.data[1], pairs.control[1], caller.fd})
        if (fd >= 0) ::close(fd);
    ssh_free(session);
}

SshLink::~SshLink() {
    // Whatever the thread waits for ends at once: the caller's socket, a note, the loop's keys.
    if (socket_ >= 0) ::shutdown(socket_, SHUT_RDWR);
    if (control_ >= 0) ::shutdown(control_, SHUT_RDWR);
    notes_.stop();
    stream_.drop("");
    if (thread_.joinable()) thread_.join();
    for (int fd : {socket_, control_})
        if (fd >= 0) ::close(fd);
}

void SshLink::readScreen() {
    std::string bytes;
    stream_.read(bytes);
    if (!finishing_) keys_ += bytes;
    // The connection says why it ended before it closes its side.
    if (stream_.gone()) readNotes();
    changed();
}

void SshLink::readNotes() {
    bool closed = false;
    while (auto note = readNote(control_, closed)) {
        auto& [kind, text] = *note;
        switch (kind) {
            case SshNote::Password: {
                std::size_t zero = text.find('\0');
                if (zero != std::string::npos)
                    checkPassword(text.substr(0, zero), text.substr(zero + 1));
                wipe(text);
                break;
            }
            case SshNote::Shell:
                ready_ = true;
                host_.log.line(peer(), "terminal " + text);
                break;
            case SshNote::Refused:
                host_.log.line(peer(), text);
                break;
            case SshNote::Ended:
                if (reason_.empty()) reason_ = text;
                break;
            default:
                break;
        }
    }
    if (closed) notes_.stop();
    changed();
}

void SshLink::checkPassword(const std::string& user, std::string password) {
    std::string error;
    if (!host_.accounts.refresh(error)) host_.log.line("", error);
    const Account* account = accountForUser(host_.accounts.accounts(), user);
    auto now = SteadyClock::now();
    if (!account) {
        wipe(password);
        deny(host_.checks.refuse(address(), peer(),
                                 "no account for the ssh user " + printable(user), now),
             now);
        return;
    }
    checking_ = account->name;
    bool known = std::find(account->recent.begin(), account->recent.end(), address()) !=
                 account->recent.end();
    ticket_ = host_.checks.request(
        {address(), peer(), account->name, known, std::move(password), account->hash}, now);
}

bool SshLink::takeAnswer(const PasswordChecks::Answer& answer) {
    if (ticket_ == 0 || answer.ticket != ticket_) return false;
    ticket_ = 0;
    if (answer.matches) {
        account_ = checking_;
        sendNote(control_, SshNote::Accepted, checking_);
    } else {
        deny(answer.answerAt, SteadyClock::now());
    }
    return true;
}

void SshLink::deny(SteadyClock::time_point answerAt, SteadyClock::time_point now) {
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::max(answerAt - now, SteadyClock::duration::zero()));
    bool last = ++wrongPasswords_ >= LoginDialog::kTries;
    sendNote(control_, SshNote::Denied, std::to_string(wait.count()) + (last ? " last" : ""));
}

void SshLink::send(std::string_view bytes) {
    if (ready_) {
        stream_.send(bytes);
    } else {
        farewell_.append(bytes);
    }
}

void SshLink::finish() {
    finishing_ = true;
    if (ready_) {
        stream_.finish();
    } else {
        sendNote(control_, SshNote::Farewell, oneLine(farewell_));
    }
}

}  // namespace vex::host
