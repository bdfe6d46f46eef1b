// One caller's login: the dialog's questions answered from the account store, passwords made
// and checked through the password checks (wrong ones answered late), the login recorded, and
// the password or an ssh key changed when the caller asks.
#include "host/caller_login.h"

#include <algorithm>
#include <ctime>

#include "host/accounts/password_hash.h"
#include "host/accounts/public_key.h"

namespace vex::host {
namespace {

constexpr char kCannotRegister[] = "Sorry, the account cannot be made right now.";
constexpr char kReserved[] = "That name is reserved; please choose another.";
constexpr char kUnsettled[] =
    "The sysop has to settle which account holds this name before it can be used.";

}  // namespace

CallerLogin::CallerLogin(HostContext& host, CallerLink& link)
    : host_(host), link_(link), dialog_(host.options.contact, !host.options.sshPort.empty()) {}

CallerLogin::~CallerLogin() {
    // Ticket 0 means that no password check is under way; one that is would otherwise outlive the
    // login that asked for it.
    if (ticket_ != 0) host_.checks.cancel(ticket_);
}

void CallerLogin::start(const std::optional<std::string>& account, SteadyClock::time_point now) {
    if (!account) {
        link_.send(dialog_.start());
        return;
    }
    // The transport has checked the password already, so the dialog starts past that point and its
    // first question is taken up at once, without waiting for keys.
    authenticated_ = true;
    link_.send(dialog_.startAuthenticated(*account));
    ask(now);
}

void CallerLogin::step(SteadyClock::time_point now) {
    std::string& keys = link_.keys();
    if (!keys.empty()) {
        link_.send(dialog_.feed(keys));
        // The keys may hold a typed password, so they are wiped as soon as the dialog has taken
        // them.
        wipe(keys);
    }
    // A wrong password is answered only when its delay is over. The time is cleared first, because
    // ask() does nothing while it is set.
    if (wrongAnswerAt_ && now >= *wrongAnswerAt_) {
        wrongAnswerAt_.reset();
        link_.send(dialog_.answerVerify(false));
    }
    ask(now);
}

// Answers the dialog's questions one after another, as one answer can raise the next question. It
// stops when there is none, or when a password check or a delayed refusal is pending. Each case
// must therefore answer the question or set ticket_ or wrongAnswerAt_, or the loop would spin on
// the same question.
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
                verify(now);
                break;
            case Q::Register:
                // The limits are tested before the work of hashing, and again in
                // registerAccount(), since other callers may register in the meantime.
                if (auto problem = newAccountProblem(host_.accounts.accounts())) {
                    link_.send(dialog_.answerRegister(problem));
                    break;
                }
                // The empty hash stands for a new password: there is nothing to compare with, and
                // the answer's hash is what gets stored.
                request("", false, now);
                break;
            case Q::Change:
                request("", false, now);
                break;
            case Q::Enter:
                enter();
                break;
            case Q::AddKey:
                addKey();
                break;
        }
    }
}

void CallerLogin::lookUp() {
    std::string error;
    // A failed refresh is only logged; the lookup goes on with the accounts the store has.
    if (!host_.accounts.refresh(error)) host_.log.line("", error);
    std::vector<const Account*> entries = host_.accounts.named(dialog_.name());
    if (entries.size() == 1 && !entries[0]->reserved()) {
        // The dialog gets the name as the store spells it, which may differ from what was typed.
        link_.send(dialog_.answerLookup(entries[0]->name, std::nullopt));
    } else if (entries.empty()) {
        link_.send(
            dialog_.answerLookup(std::nullopt, newAccountProblem(host_.accounts.accounts())));
    } else {
        // One entry here is a reserved name; two or more mean that several accounts claim it, and
        // none of them can be used.
        link_.send(dialog_.answerLookup(std::nullopt,
                                        std::string(entries.size() == 1 ? kReserved : kUnsettled)));
    }
}

void CallerLogin::verify(SteadyClock::time_point now) {
    const Account* account = host_.accounts.find(dialog_.name());
    if (!account) {  // removed since the lookup
        // The refusal takes the same delayed path as a wrong password, so the caller gets the same
        // answer and only the checks are told the reason.
        wrongAnswerAt_ = host_.checks.refuse(link_.address(), link_.peer(),
                                             "no account for " + dialog_.name(), now);
        return;
    }
    // An address found among the account's recent ones is passed on to the checks as known.
    bool known = std::find(account->recent.begin(), account->recent.end(), link_.address()) !=
                 account->recent.end();
    request(account->hash, known, now);
}

// Takes the account list as a parameter so that the same rules serve both the early test and the
// one made by the store while it adds the account.
std::optional<std::string> CallerLogin::newAccountProblem(
    const std::vector<Account>& accounts) const {
    const RegistrationLimits& limits = host_.options.registration;
    auto problem = registrationProblem(accounts, link_.address(), std::time(nullptr), limits);
    // The contact is added only when registration is closed altogether, not when a limit was
    // reached.
    if (problem && !limits.open && !host_.options.contact.empty())
        *problem += "\r\n" + host_.options.contact;
    return problem;
}

void CallerLogin::request(const std::string& hash, bool known, SteadyClock::time_point now) {
    ticket_ = host_.checks.request(
        {link_.address(), link_.peer(), dialog_.name(), known, dialog_.password(), hash}, now);
}

bool CallerLogin::takeAnswer(const PasswordChecks::Answer& answer, SteadyClock::time_point now) {
    // An answer to another login's ticket is left alone, and false tells that it was not taken.
    if (ticket_ == 0 || answer.ticket != ticket_) return false;
    // Cleared before step() below, since ask() takes up no further question while a ticket is
    // open.
    ticket_ = 0;
    // The dialog's open question tells what the ticket was for; the ticket itself does not record
    // it.
    switch (dialog_.question()) {
        case LoginDialog::Question::Register:
            registerAccount(answer.hash);
            break;
        case LoginDialog::Question::Change:
            changePassword(answer.hash);
            break;
        default:
            if (answer.matches) {
                link_.send(dialog_.answerVerify(true));
            } else {
                // A match is answered at once, but a mismatch waits here until step() finds that
                // answerAt has come.
                wrongAnswerAt_ = answer.answerAt;
            }
    }
    step(now);
    return true;
}

void CallerLogin::enter() {
    const std::string name = dialog_.name();
    // With shared set, a name already in play is turned away before anything is recorded, so this
    // attempt leaves no login in the store.
    if (host_.options.shared && host_.slots.inPlay(name)) {
        outcome_ = "the caller's ship is in play on another node";
        link_.send(dialog_.answerEnter(std::string(kShipInPlay)));
        return;
    }
    std::string error;
    // A login that cannot be recorded is logged, but the caller still gets in.
    if (!host_.accounts.recordLogin(name, link_.address(), std::time(nullptr), error))
        host_.log.line("", "cannot record the login of " + name + ": " + error);
    host_.log.line(
        link_.peer(),
        "logged in as " + name + (authenticated_ ? std::string(" over ") + link_.transport() : ""));
    link_.send(dialog_.answerEnter(std::nullopt));
}

void CallerLogin::registerAccount(const std::string& hash) {
    // This text stands when the hash came back empty, because add() is then not called and cannot
    // set its own.
    std::string error = "cannot make a password hash";
    std::optional<std::string> refusal;
    auto admit = [&](const std::vector<Account>& accounts) {
        // Assigns and returns in one step: the store learns whether to refuse, and refusal keeps
        // the words for the caller.
        return refusal = newAccountProblem(accounts);
    };
    if (!hash.empty() &&
        host_.accounts.add({dialog_.name(), hash, std::time(nullptr), link_.address()}, false,
                           error, admit)) {
        host_.log.line(link_.peer(), "new account " + dialog_.name());
        link_.send(dialog_.answerRegister(std::nullopt));
        return;
    }
    host_.log.line(link_.peer(), "no new account for " + dialog_.name() + ": " +
                                     (refusal ? "the limits were reached meanwhile" : error));
    // A limit is explained to the caller in its own words; a failure of the store goes to the log
    // in detail and to the caller only as a general apology.
    link_.send(dialog_.answerRegister(refusal ? refusal : std::string(kCannotRegister)));
}

void CallerLogin::changePassword(const std::string& hash) {
    std::string error = "cannot make a password hash";
    // An empty hash means that hashing failed; it must not reach the store, and the old password
    // stays.
    if (!hash.empty() && host_.accounts.setHash(dialog_.name(), hash, false, error)) {
        host_.log.line(link_.peer(), "new password for " + dialog_.name());
        link_.send(dialog_.answerChange(std::nullopt));
        return;
    }
    host_.log.line(link_.peer(), "no new password for " + dialog_.name() + ": " + error);
    link_.send(dialog_.answerChange("Sorry, the password cannot be changed right now."));
}

void CallerLogin::addKey() {
    std::string why, error;
    // When the key cannot be read, both branches below are passed over and the reason in why goes
    // to the caller.
    auto key = readPublicKey(dialog_.key(), why);
    const Account* account = host_.accounts.find(dialog_.name());
    if (key && account) {
        // Tested before the limit, so that a caller with a full list who offers a key already
        // there hears that it is there.
        if (std::find(account->keys.begin(), account->keys.end(), *key) != account->keys.end()) {
            why = "Your account has this key already.";
        } else if (account->keys.size() >= kMostKeys) {
            why = "Your account has " + std::to_string(kMostKeys) + " keys, the most it may have.";
        } else if (host_.accounts.addKey(account->name, *key, error)) {
            host_.log.line(link_.peer(), "new ssh key for " + dialog_.name());
            link_.send(dialog_.answerAddKey(std::nullopt));
            return;
        } else {
            host_.log.line(link_.peer(), "no new ssh key for " + dialog_.name() + ": " + error);
            why = "Sorry, the key cannot be added right now.";
        }
    } else if (key) {
        // The key was readable but the account is no longer in the store.
        why = "Sorry, the key cannot be added right now.";
    }
    link_.send(dialog_.answerAddKey(why));
}

}  // namespace vex::host
