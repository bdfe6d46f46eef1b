// One caller's login: the dialog's questions answered from the account store, passwords made
// and checked through the password checks (wrong ones answered late), the login recorded, and
// the password or an ssh key changed when the caller asks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/accounts/login_dialog.h"
#include "host/accounts/password_checks.h"
#include "host/caller_link.h"
#include "host/host_context.h"

namespace vex::host {

// In the shared game a ship plays on one node at a time; the game says the same to a caller
// whose ship it finds in play.
inline constexpr char kShipInPlay[] =
    "\r\nYour ship is in play on another node right now. Please try again in a few minutes.\r\n";

class CallerLogin {
  public:
    CallerLogin(HostContext& host, CallerLink& link);
    // A check still waiting for the worker is dropped; one on it still counts.
    ~CallerLogin();
    CallerLogin(const CallerLogin&) = delete;
    CallerLogin& operator=(const CallerLogin&) = delete;

    // Greets the caller: with the login questions, or, for a caller whose transport has checked
    // the account, as one who has logged in.
    void start(const std::optional<std::string>& account, SteadyClock::time_point now);
    // Takes the caller's keys and answers what the dialog asks.
    void step(SteadyClock::time_point now);
    // An answer of the password checks: true when it was this login's.
    bool takeAnswer(const PasswordChecks::Answer& answer, SteadyClock::time_point now);

    // When the login has something to do without the caller (a wrong password's answer
    // held back), for the session's timer; nullopt when nothing waits.
    std::optional<SteadyClock::time_point> due() const { return wrongAnswerAt_; }

    bool done() const { return dialog_.done(); }
    bool refused() const { return dialog_.refused(); }
    // Why the login was refused, for the log.
    const std::string& outcome() const { return outcome_; }
    const LoginDialog& dialog() const { return dialog_; }
    // Keys typed after the last answer, for the game.
    std::string& rest() { return dialog_.rest(); }

  private:
    void ask(SteadyClock::time_point now);
    void lookUp();
    void verify(SteadyClock::time_point now);
    void enter();
    void addKey();
    // Why no account may be made for this caller now; nullopt when one may.
    std::optional<std::string> newAccountProblem(const std::vector<Account>& accounts) const;
    void registerAccount(const std::string& hash);
    void changePassword(const std::string& hash);
    void request(const std::string& hash, bool known, SteadyClock::time_point now);

    HostContext& host_;
    CallerLink& link_;
    LoginDialog dialog_;
    bool authenticated_ = false;  // by the transport
    std::uint64_t ticket_ = 0;    // the password checks' request for this login; 0 when none
    // A wrong password's answer, held back until then.
    std::optional<SteadyClock::time_point> wrongAnswerAt_;
    std::string outcome_ = "the login failed";
};

}  // namespace vex::host
