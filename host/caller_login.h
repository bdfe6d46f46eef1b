// One caller's login: the dialog's questions answered from the account store, passwords made
// and checked by the password worker, wrong ones answered late and logged once per address.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/accounts/login_dialog.h"
#include "host/caller_link.h"
#include "host/host_context.h"

namespace vex::host {

class CallerLogin {
  public:
    CallerLogin(HostContext& host, CallerLink& link) : host_(host), link_(link) {}

    // Greets the caller: with the login questions, or, for a caller whose transport has checked
    // the account, with the colour question only.
    void start(const std::optional<std::string>& account);
    // Takes the caller's keys and answers what the dialog asks.
    void step(SteadyClock::time_point now);
    // An answer of the password worker: true when it was this login's.
    bool takeAnswer(const PasswordWorker::Answer& answer);

    // When the login has something to do without the caller (a wrong password's answer
    // held back), for the session's timer; nullopt when nothing waits.
    std::optional<SteadyClock::time_point> due() const { return wrongAnswerAt_; }
    bool done() const { return dialog_.done(); }
    bool refused() const { return dialog_.refused(); }
    const LoginDialog& dialog() const { return dialog_; }
    // Keys typed after the last answer, for the game.
    std::string& rest() { return dialog_.rest(); }

  private:
    void ask(SteadyClock::time_point now);
    void lookUp();
    // Why no account may be made for this caller now; nullopt when one may.
    std::optional<std::string> newAccountProblem() const;
    void registerAccount(const std::string& hash);
    void submit(const std::string& hash);

    HostContext& host_;
    CallerLink& link_;
    LoginDialog dialog_;
    std::uint64_t ticket_ = 0;  // the worker's job for this login; 0 when none is out
    // A wrong password's answer, held back until then.
    std::optional<SteadyClock::time_point> wrongAnswerAt_;
};

}  // namespace vex::host
