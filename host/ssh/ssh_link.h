// A caller on ssh, spoken on the host's loop with libssh's non-blocking server: the key
// exchange, password or public key authentication, and one shell on a pseudo-terminal, every
// other request refused. A password goes to the password checks and is answered when their
// answer comes (a wrong one only when the limits' wait is over, as on telnet), so the loop never
// waits for it; a public key is answered at once from the account's keys.
#pragma once

#include <libssh/callbacks.h>
#include <libssh/server.h>

#include <cstdint>
#include <optional>
#include <string>

#include "host/base/event_loop.h"
#include "host/base/listener.h"
#include "host/caller_link.h"
#include "host/host_context.h"

namespace vex::host {

// Hands fd to a new session of bind. libssh makes the descriptor the session's part way
// through ssh_bind_accept_fd, so a failure may leave it with either side: the session is freed
// (which closes the descriptor if it is the session's), and the descriptor is closed here only
// if it still names the socket it named, so that it is closed exactly once. False on failure.
bool acceptOnBind(ssh_bind bind, ssh_session session, int fd);

class SshLink : public CallerLink {
  public:
    // Takes over the accepted caller and starts the key exchange on the server bind.
    SshLink(HostContext& host, ssh_bind bind, Accepted caller);
    ~SshLink() override;

    const char* transport() const override { return "ssh"; }
    std::optional<std::string> account() const override { return account_; }
    bool ready() const override { return shell_ && stage_ != Stage::Gone; }
    bool heard() const override { return stage_ != Stage::KeyExchange; }
    std::string& keys() override { return keys_; }
    void send(std::string_view bytes) override;
    std::size_t unsent() const override;
    SteadyClock::time_point lastSent() const override { return lastSent_; }
    void finish() override;
    bool gone() const override { return stage_ == Stage::Gone; }
    const std::string& goneReason() const override { return reason_; }
    bool takeAnswer(const PasswordChecks::Answer& answer) override;

  private:
    enum class Stage { KeyExchange, Connected, Gone };

    static SshLink& of(void* self) { return *static_cast<SshLink*>(self); }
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
    static void onChannelEnd(ssh_session, ssh_channel, void* self);

    // libssh's work after the socket had input or room: the protocol, the requests it left to
    // the host, the screen, and how the connection stands.
    void onSocket();
    void takeRequests();
    void request(ssh_message message);
    bool newPlayer();
    void loggedIn();
    void checkPassword(const std::string& user, const std::string& password);
    void checkKey(ssh_message message, const std::string& user);
    // A wrong password, to be answered so at answerAt.
    void deny(SteadyClock::time_point answerAt);
    void answerLate();
    // What follows every event: a farewell carried out once nothing waits to go, the watch
    // set for what libssh waits for, and the holder told.
    void settle();
    void sendScreen();
    bool settleWrites();
    void closeChannel(int status);
    void disconnect();
    bool writePending() const;
    void rewatch();
    void end(const std::string& why);
    // A request refused after the caller logged in gets a line in the log.
    void refused(const std::string& what);
    void sayGoodbye(const std::string& words) { farewell_ = words.empty() ? "Goodbye." : words; }
    // A refusal, with the sysop's line after it.
    void refuse(const std::string& words) {
        const std::string& contact = host_.options.contact;
        sayGoodbye(contact.empty() ? words : words + " " + contact);
    }

    HostContext& host_;
    ssh_session session_ = nullptr;
    ssh_event event_ = nullptr;  // the session's socket alone, for libssh's own polling
    ssh_channel channel_ = nullptr;
    ssh_server_callbacks_struct server_{};
    ssh_channel_callbacks_struct channelCallbacks_{};
    IoWatch watch_;
    Timer answerAt_;  // a wrong password's answer, held back until then
    Stage stage_ = Stage::KeyExchange;
    bool authenticated_ = false;
    bool pty_ = false, shell_ = false, command_ = false, finishing_ = false;
    bool channelClosed_ = false;  // by the host
    bool callerClosed_ = false;   // the caller's end of the channel
    std::string terminal_ = "unknown";
    int width_ = 0, height_ = 0;
    // The password request being checked or answered late; libssh's, freed once answered.
    ssh_message pending_ = nullptr;
    std::optional<std::string> account_;
    std::string checking_;      // the account whose password the worker checks
    std::uint64_t ticket_ = 0;  // the password checks' request; 0 when none is out
    int wrongPasswords_ = 0;
    int keyTries_ = 0;      // public keys offered that are not the account's
    bool lastTry_ = false;  // the held-back answer is to the last try
    std::string keys_;
    std::string screen_;    // for the channel, as its window takes it
    std::string words_;     // what the session said before the shell, for a farewell
    std::string farewell_;  // the caller is disconnected with these words
    SteadyClock::time_point lastSent_;
    std::string reason_;
};

}  // namespace vex::host
