// A caller on ssh, as the loop sees it: the connection's own thread (ssh_connection.h) does the
// protocol; the link relays the caller's keys and screen to and from it, checks the passwords
// it is asked about against the accounts (the slow hashes on the password worker, wrong ones
// answered late, as for telnet), and logs what the connection refused.
#pragma once

#include <libssh/server.h>

#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "host/base/listener.h"
#include "host/base/socket_stream.h"
#include "host/caller_link.h"
#include "host/host_context.h"

namespace vex::host {

class SshLink : public CallerLink {
  public:
    // Takes over the accepted caller, and starts its connection on the server bind.
    SshLink(HostContext& host, ssh_bind bind, Accepted caller);
    ~SshLink() override;

    const char* transport() const override { return "ssh"; }
    std::optional<std::string> account() const override { return account_; }
    bool ready() const override { return ready_; }
    std::string& keys() override { return keys_; }
    void send(std::string_view bytes) override;
    std::size_t unsent() const override { return stream_.unsent(); }
    SteadyClock::time_point lastSent() const override { return stream_.lastSent(); }
    void finish() override;
    bool gone() const override { return stream_.gone(); }
    const std::string& goneReason() const override {
        return reason_.empty() ? stream_.goneReason() : reason_;
    }
    bool takeAnswer(const PasswordChecks::Answer& answer) override;

  private:
    struct Pairs;
    SshLink(HostContext& host, ssh_bind bind, Accepted caller, Pairs pairs);
    void readNotes();
    void readScreen();
    void checkPassword(const std::string& user, std::string password);
    // Tells the connection the password was wrong, to be answered so at answerAt.
    void deny(SteadyClock::time_point answerAt, SteadyClock::time_point now);

    HostContext& host_;
    int socket_ = -1;      // the caller's socket, a descriptor of the loop's own to end it with
    int control_ = -1;     // notes to and from the connection
    IoWatch notes_;        // on control_
    SocketStream stream_;  // the caller's keys and screen, to and from the connection
    std::thread thread_;
    std::string keys_;
    bool ready_ = false;
    bool finishing_ = false;
    std::optional<std::string> account_;
    std::string checking_;      // the account whose password the worker checks
    std::uint64_t ticket_ = 0;  // the password checks' request; 0 when none is out
    int wrongPasswords_ = 0;
    std::string farewell_;  // what the caller is told when the link ends before the shell
    std::string reason_;
};

}  // namespace vex::host
