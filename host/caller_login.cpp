// One caller's login: the dialog's questions answered from the account store, passwords made
// and checked by the password worker, wrong ones answered late and logged once per address.
#include "host/caller_login.h"

#include <ctime>

#include "host/accounts/password_hash.h"

namespace vex::host {
namespace {

constexpr char kCannotRegister[] = "Sorry, the account cannot be made right now.";

}  // namespace

void CallerLogin::start(const std::optional<std::string>& account) {
    if (!account) {
        link_.send(dialog_.start());
        return;
    }
    host_.log.line(link_.peer(), "logged in as " + *account + " over " + link_.transport());
    link_.send(dialog_.startAuthenticated(*account));
}

void CallerLogin::step(SteadyClock::time_point now) {
    std::string& keys = link_.keys();
    if (!keys.empty()) {
        link_.send(dialog_.feed(keys));
        wipe(keys);
    }
    if (wrongAnswerAt_ && now >= *wrongAnswerAt_) {
        wrongAnswerAt_.reset();
        link_.send(dialog_.answerVerify(false));
    }
    ask(now);
}

void CallerLogin::ask(SteadyClock::time_point now) {
    using Q = LoginDialog::Question;
    while (ticket_ == 0 && !wrongAnswerAt_) {
        switch (dialog_.question()) {
            case Q::None:
                return;
            case Q::Lookup:
                lookUp();
                break;
            case Q::Verify:
                if (const Account* account = host_.accounts.find(dialog_.name())) {
                    submit(account->hash);
                } else {  // removed since the lookup
                    wrongAnswerAt_ = now + host_.guesses.failed(link_.address(), now);
                }
                return;
            case Q::Register: {
                if (auto problem = newAccountProblem()) {
                    link_.send(dialog_.answerRegister(problem));
                    break;
                }
                submit("");
                return;
            }
        }
    }
}

void CallerLogin::lookUp() {
    std::string error;
    if (!host_.accounts.refresh(error)) host_.log.line("", error);
    const Account* account = host_.accounts.find(dialog_.name());
    if (account) {
        link_.send(dialog_.answerLookup(account->name, std::nullopt));
        return;
    }
    link_.send(dialog_.answerLookup(std::nullopt, newAccountProblem()));
}

std::optional<std::string> CallerLogin::newAccountProblem() const {
    return registrationProblem(host_.accounts.accounts(), link_.address(), std::time(nullptr),
                               host_.options.registration);
}

void CallerLogin::submit(const std::string& hash) {
    ticket_ = host_.passwords.newTicket();
    host_.passwords.submit({ticket_, dialog_.password(), hash});
}

bool CallerLogin::takeAnswer(const PasswordWorker::Answer& answer) {
    if (ticket_ == 0 || answer.ticket != ticket_) return false;
    ticket_ = 0;
    auto now = SteadyClock::now();
    if (dialog_.question() == LoginDialog::Question::Register) {
        registerAccount(answer.hash);
    } else if (answer.matches) {
        host_.log.line(link_.peer(), "logged in as " + dialog_.name());
        link_.send(dialog_.answerVerify(true));
    } else {
        wrongAnswerAt_ =
            now + host_.wrongPassword(link_, "wrong password for " + dialog_.name(), now);
    }
    ask(now);
    return true;
}

void CallerLogin::registerAccount(const std::string& hash) {
    std::string error = "cannot make a password hash";
    if (!hash.empty() &&
        host_.accounts.add({dialog_.name(), hash, std::time(nullptr), link_.address()}, error)) {
        host_.log.line(link_.peer(), "new account " + dialog_.name());
        link_.send(dialog_.answerRegister(std::nullopt));
        return;
    }
    host_.log.line(link_.peer(), "no new account for " + dialog_.name() + ": " + error);
    link_.send(dialog_.answerRegister(std::string(kCannotRegister)));
}

}  // namespace vex::host
