// The host's questions before the game: first and last name, then the account's password, or
// a new account's password typed twice; then colour, where the caller may first change the
// password or add an ssh key. The host echoes and edits the caller's typing (a password is not
// echoed). What only the host can answer (is there such an account, is this its password, may
// an account be made, may it play now) the dialog asks and waits for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/accounts/caller_details.h"

namespace vex::host {

class LoginDialog {
  public:
    static constexpr std::size_t kShortestPassword = 8;
    static constexpr std::size_t kLongestPassword = 64;
    static constexpr int kTries = 3;

    // What the dialog waits for the host to answer.
    enum class Question {
        None,
        Lookup,    // answerLookup: is there an account for name()?
        Verify,    // answerVerify: is password() the password of account name()? (at the login,
                   // or the old one before a change)
        Register,  // answerRegister: make account name() with password()
        Enter,     // answerEnter: account name() has logged in; may it go on?
        Change,    // answerChange: give account name() the new password()
        AddKey,    // answerAddKey: add the ssh key line key() to account name()
    };

    // contact: the sysop's line for a caller who has lost his password (empty: none), shown
    // with every wrong password; offerKeys: the host takes ssh keys, so K adds one.
    explicit LoginDialog(std::string contact = "", bool offerKeys = false)
        : contact_(std::move(contact)), offerKeys_(offerKeys) {}

    // The greeting and the first question.
    std::string start();
    // For a caller whose transport has checked the account already: the greeting, and the
    // question whether the account may go on.
    std::string startAuthenticated(const std::string& account);
    // Takes the caller's decoded keys; gives back what the caller is to see (echo, messages,
    // the next question). Keys after a question to the host wait until it is answered; keys
    // after the last answer are left unread in rest().
    std::string feed(std::string_view keys);

    Question question() const { return question_; }
    // The name typed, in the canonical form; the account's own spelling once it has been found.
    const std::string& name() const { return name_; }
    const std::string& password() const { return password_; }
    const std::string& key() const { return key_; }

    // account: the account's name as stored, nullopt when there is none; noAccount: why the
    // name cannot be used without an account (nullopt: an account may be made for it).
    std::string answerLookup(const std::optional<std::string>& account,
                             const std::optional<std::string>& noAccount);
    std::string answerVerify(bool matches);
    // problem: why the account was not made; nullopt when it was.
    std::string answerRegister(const std::optional<std::string>& problem);
    // refusal: why the account cannot play now, the caller's last words; nullopt: it goes on.
    std::string answerEnter(const std::optional<std::string>& refusal);
    // problem: why the password or key was not changed; nullopt when it was.
    std::string answerChange(const std::optional<std::string>& problem);
    std::string answerAddKey(const std::optional<std::string>& problem);

    bool done() const { return stage_ == Stage::Done; }
    // The caller gave unusable names, or wrong passwords, too often, or may not play now.
    bool refused() const { return stage_ == Stage::Refused; }
    int wrongPasswords() const { return wrongPasswords_; }
    // The drop file's caller: the account's name and the colour answer.
    const CallerDetails& details() const { return details_; }
    // Keys typed after the dialog ended, for the game.
    std::string& rest() { return rest_; }

  private:
    enum class Stage {
        FirstName,
        LastName,
        Password,
        NewPassword,
        RepeatPassword,
        Waiting,
        Colour,
        OldPassword,
        Key,
        Done,
        Refused
    };
    std::string lineEnded();
    std::string namesGiven();
    std::string newPasswordGiven();
    std::string colourKey(char c);
    std::string ask(Question q);
    std::string badName(const std::string& why);
    std::string choices();
    std::string wrong();
    std::string resume(std::string out);
    std::string prompt() const;
    std::size_t longest() const;
    bool secret() const;

    std::string contact_;
    bool offerKeys_;
    Stage stage_ = Stage::FirstName;
    Question question_ = Question::None;
    std::string line_;
    std::string first_, name_, password_, chosen_, key_;
    bool afterCr_ = false;
    bool changing_ = false;  // the new password replaces the account's (not a new account's)
    bool loggedIn_ = false;
    int badNames_ = 0;
    int wrongPasswords_ = 0;
    CallerDetails details_;
    std::string waiting_;
    std::string rest_;
};

}  // namespace vex::host
