// The host's questions before the game: first and last name, then the account's password, or
// a new account's password typed twice; then colour, where the caller may first change the
// password or add an ssh key. The host echoes and edits the caller's typing (a password is not
// echoed). What only the host can answer (is there such an account, is this its password, may
// an account be made, may it play now) the dialog asks and waits for.
#include "host/accounts/login_dialog.h"

#include <utility>

#include "host/accounts/account.h"
#include "host/accounts/password_hash.h"

namespace vex::host {
namespace {

// Keys typed ahead while the host answers a question.
constexpr std::size_t kWaitingLimit = 256;
constexpr char kGreeting[] = "\r\nWelcome to Vexmoor, a game of space trading and warfare.\r\n\r\n";

}  // namespace

// The stages that take no typing (Waiting, Done and Refused) have an empty prompt, so callers may
// append it without a test.
std::string LoginDialog::prompt() const {
    switch (stage_) {
        case Stage::FirstName:
            return "What is your first name? ";
        case Stage::LastName:
            return "What is your last name? ";
        case Stage::Password:
            return "Password: ";
        case Stage::NewPassword:
            return "New password: ";
        case Stage::RepeatPassword:
            return "Type it again: ";
        case Stage::Colour:
            return "Do you want colour (Y/N)? ";
        case Stage::OldPassword:
            return "Old password: ";
        case Stage::Key:
            return "Key: ";
        default:
            return "";
    }
}

// Decides both whether feed echoes and which length limit applies, so a new stage that reads a
// password must be added here.
bool LoginDialog::secret() const {
    return stage_ == Stage::Password || stage_ == Stage::NewPassword ||
           stage_ == Stage::RepeatPassword || stage_ == Stage::OldPassword;
}

std::size_t LoginDialog::longest() const {
    if (secret()) return kLongestPassword;
    return stage_ == Stage::Key ? kLongestKeyLine : kNameLimit;
}

std::string LoginDialog::start() {
    return kGreeting + prompt();
}

// No name is typed on this path, so name_ is set here: answerEnter copies it into the caller's
// details.
std::string LoginDialog::startAuthenticated(const std::string& account) {
    name_ = account;
    return kGreeting + ask(Question::Enter);
}

// The stage is set before the text is built, since prompt() reads it.
std::string LoginDialog::choices() {
    stage_ = Stage::Colour;
    return std::string("To change your password, press P") +
           (offerKeys_ ? "; to add an SSH key, press K.\r\n" : ".\r\n") + prompt();
}

std::string LoginDialog::wrong() {
    return "Wrong password.\r\n" + (contact_.empty() ? "" : contact_ + "\r\n");
}

// Works key by key, because any key may change the stage or raise a question and so decide what
// becomes of the keys after it. A partly typed line stays in line_ between calls.
std::string LoginDialog::feed(std::string_view keys) {
    std::string out;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (stage_ == Stage::Done) {
            // The key that answered the colour question may be followed by more in the same batch;
            // those belong to the game.
            rest_.append(keys.substr(i));
            break;
        }
        if (stage_ == Stage::Refused) break;
        // A question raised by the key before stops the loop here, and the remaining keys are kept
        // for resume. With 250 already waiting only 6 more are taken; at 256 the rest are dropped.
        if (question_ != Question::None) {
            waiting_.append(
                keys.substr(i, kWaitingLimit - std::min(kWaitingLimit, waiting_.size())));
            break;
        }
        char c = keys[i];
        // The flag outlives the call, as CR and LF may come in separate batches. Keys put in
        // waiting_ do not touch it, so the LF of the Enter that raised a question is still skipped
        // when it is replayed, and does not count as an empty line or as an answer.
        bool afterCr = afterCr_;
        afterCr_ = c == '\r';
        // The line end of a telnet client is CR LF or CR NUL; a bare LF counts as one too.
        if (afterCr && (c == '\n' || c == '\0')) continue;
        // This stage takes a single key without Enter, so line ends must not be handled before it.
        if (stage_ == Stage::Colour) {
            out += colourKey(c);
        } else if (c == '\r' || c == '\n') {
            out += lineEnded();
        } else if (c == 0x08 || c == 0x7F) {
            if (!line_.empty()) {
                line_.pop_back();
                if (!secret()) out += "\b \b";
            }
        } else if (c >= 0x20 && c <= 0x7E && line_.size() < longest()) {
            line_.push_back(c);
            if (!secret()) out.push_back(c);
        }
    }
    return out;
}

std::string LoginDialog::colourKey(char c) {
    char key = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (key == 'P') {
        stage_ = Stage::OldPassword;
        return "P\r\n" + prompt();
    }
    if (key == 'K' && offerKeys_) {
        stage_ = Stage::Key;
        return "K\r\nPaste the line of your public key's .pub file (ssh-ed25519 AAAA...), then "
               "press Enter.\r\n" +
               prompt();
    }
    // Every key but Y means no, Enter included, and so does K when keys are not offered.
    details_.colour = key == 'Y';
    stage_ = Stage::Done;
    return details_.colour ? "Y\r\n" : "N\r\n";
}

std::string LoginDialog::lineEnded() {
    std::string out = "\r\n";
    switch (stage_) {
        case Stage::FirstName:
            first_ = std::exchange(line_, "");
            stage_ = Stage::LastName;
            return out + prompt();
        case Stage::LastName:
            return out + namesGiven();
        case Stage::Password:
        case Stage::OldPassword:
            // An empty old password calls the change off without costing a try. At the login an
            // empty line goes to the host like any other password.
            if (line_.empty() && stage_ == Stage::OldPassword) return out + choices();
            // password_ holds the typed password while the question is open, for the host to read;
            // answerVerify wipes it.
            password_ = line_;
            wipe(line_);
            return out + ask(Question::Verify);
        case Stage::NewPassword:
            return out + newPasswordGiven();
        case Stage::Key:
            if (line_.empty()) return out + choices();
            key_ = std::exchange(line_, "");
            return out + ask(Question::AddKey);
        default:  // Stage::RepeatPassword
            // After a mismatch both entries are typed anew. changing_ is left alone, so the retry
            // still ends in the same question, Change or Register.
            if (line_ != chosen_) {
                wipe(line_);
                wipe(chosen_);
                stage_ = Stage::NewPassword;
                return out + "The two passwords differ.\r\n" + prompt();
            }
            password_ = chosen_;
            wipe(line_);
            wipe(chosen_);
            return out + ask(changing_ ? Question::Change : Question::Register);
    }
}

std::string LoginDialog::namesGiven() {
    std::string last = std::exchange(line_, "");
    // The last name is judged together with the first, so any problem sends the caller back to the
    // first name.
    if (auto problem = nameProblem(first_, last)) return badName(*problem);
    name_ = canonicalName(first_ + " " + last);
    return ask(Question::Lookup);
}

std::string LoginDialog::newPasswordGiven() {
    // An empty line is the way out: back to the choices for a caller who is logged in, back to the
    // first name for a new one. changing_ is cleared here because no answerChange will follow to
    // do it.
    if (line_.empty()) {
        if (changing_) {
            changing_ = false;
            return choices();
        }
        stage_ = Stage::FirstName;
        return prompt();
    }
    if (line_.size() < kShortestPassword) {
        wipe(line_);
        return "A password needs at least " + std::to_string(kShortestPassword) +
               " characters.\r\n" + prompt();
    }
    chosen_ = line_;
    wipe(line_);
    stage_ = Stage::RepeatPassword;
    return prompt();
}

// Counts unusable names and names without an account together, and nothing resets the count: the
// first two ask again, the third ends the dialog.
std::string LoginDialog::badName(const std::string& why) {
    std::string out = why + "\r\n";
    if (++badNames_ >= kTries) {
        stage_ = Stage::Refused;
        return out + "Goodbye.\r\n";
    }
    stage_ = Stage::FirstName;
    return out + prompt();
}

// Returns an empty string so that callers can append it to their own text; the next prompt comes
// with the answer.
std::string LoginDialog::ask(Question q) {
    question_ = q;
    stage_ = Stage::Waiting;
    return "";
}

// Call it after the stage and question_ are set, as the replayed keys act on them. waiting_ is
// emptied before feed runs, because a replayed Enter may raise another question and store the
// remaining keys there again.
std::string LoginDialog::resume(std::string out) {
    return out + feed(std::exchange(waiting_, ""));
}

std::string LoginDialog::answerLookup(const std::optional<std::string>& account,
                                      const std::optional<std::string>& noAccount) {
    question_ = Question::None;
    if (account) {
        // From here on the questions to the host and the drop file use the stored spelling, not
        // the typed one.
        name_ = *account;
        stage_ = Stage::Password;
        return resume(prompt());
    }
    if (noAccount) return resume(badName("There is no account for " + name_ + ". " + *noAccount));
    stage_ = Stage::NewPassword;
    return resume("There is no account for " + name_ +
                  " yet. To make one, choose a password of\r\n" + "at least " +
                  std::to_string(kShortestPassword) +
                  " characters; to give another name, press Enter.\r\n" + prompt());
}

// Serves both the login and the old password before a change; loggedIn_ tells them apart. The two
// share one count: after one wrong password at the login, a second wrong old password is the third
// try and ends the dialog.
std::string LoginDialog::answerVerify(bool matches) {
    question_ = Question::None;
    wipe(password_);
    if (matches && loggedIn_) {
        changing_ = true;
        stage_ = Stage::NewPassword;
        return resume(prompt());
    }
    // Keys typed ahead stay in waiting_ here, since another question opens at once; answerEnter
    // replays them.
    if (matches) return ask(Question::Enter);
    if (++wrongPasswords_ >= kTries) {
        stage_ = Stage::Refused;
        return "Wrong password. Goodbye.\r\n" + (contact_.empty() ? "" : contact_ + "\r\n");
    }
    if (loggedIn_) return resume(wrong() + choices());
    stage_ = Stage::Password;
    return resume(wrong() + prompt());
}

// A refused registration ends the dialog without another try; a new account goes through the same
// Enter question as an old one.
std::string LoginDialog::answerRegister(const std::optional<std::string>& problem) {
    question_ = Question::None;
    wipe(password_);
    if (problem) {
        stage_ = Stage::Refused;
        return *problem + "\r\nGoodbye.\r\n";
    }
    return "Your account has been made.\r\n" + ask(Question::Enter);
}

std::string LoginDialog::answerEnter(const std::optional<std::string>& refusal) {
    question_ = Question::None;
    if (refusal) {
        stage_ = Stage::Refused;
        return *refusal;
    }
    // From now on a matching password leads to a change of password instead of another Enter.
    loggedIn_ = true;
    details_.account = name_;
    return resume(choices());
}

std::string LoginDialog::answerChange(const std::optional<std::string>& problem) {
    question_ = Question::None;
    // Cleared whether or not the change succeeded, since both outcomes go back to the choices.
    changing_ = false;
    wipe(password_);
    return resume((problem ? *problem : "Your password has been changed.") + "\r\n" + choices());
}

std::string LoginDialog::answerAddKey(const std::optional<std::string>& problem) {
    question_ = Question::None;
    key_.clear();
    return resume((problem ? *problem : "The key has been added: ssh takes it for your account.") +
                  "\r\n" + choices());
}

}  // namespace vex::host
