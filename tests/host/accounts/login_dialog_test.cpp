#include "host/accounts/login_dialog.h"

#include <gtest/gtest.h>

namespace vex::host {
namespace {

const std::string kFirst = "What is your first name? ";
const std::string kLast = "What is your last name? ";
const std::string kColour = "Do you want colour (Y/N)? ";
const std::string kChoices = "To change your password, press P.\r\n" + kColour;
const std::string kGreeting =
    "\r\nWelcome to Vexmoor, a game of space trading and warfare.\r\n\r\n";
const std::string kNewAccount =
    "There is no account for Ann Smith yet. To make one, choose a password of\r\nat least 8 "
    "characters; to give another name, press Enter.\r\nNew password: ";
using Q = LoginDialog::Question;

TEST(LoginDialog, AnAccountsOwnerLogsInWithoutThePasswordShowing) {
    LoginDialog d;
    EXPECT_EQ(d.start(), kGreeting + kFirst);
    // Telnet clients end lines with CR NUL or CR LF; backspace and DEL both erase.
    EXPECT_EQ(d.feed(std::string("anx\x08n\r\0", 7)), "anx\b \bn\r\n" + kLast);
    EXPECT_EQ(d.feed(" SMITT\x7fH \r\nsecret"), " SMITT\b \bH \r\n");
    EXPECT_EQ(d.question(), Q::Lookup);
    EXPECT_EQ(d.name(), "ann SMITH");
    // Keys typed before the host answers wait; the password is neither echoed nor erased aloud.
    EXPECT_EQ(d.feed("x\x7fpw\r\nyM?"), "");
    EXPECT_EQ(d.answerLookup("Ann Smith", std::nullopt), "Password: \r\n");
    EXPECT_EQ(d.question(), Q::Verify);
    EXPECT_EQ(d.password(), "secretpw");
    // The host lets the account in; the choices and colour come after that.
    EXPECT_EQ(d.answerVerify(true), "");
    EXPECT_EQ(d.question(), Q::Enter);
    EXPECT_EQ(d.password(), "");
    EXPECT_EQ(d.answerEnter(std::nullopt), kChoices + "Y\r\n");
    EXPECT_TRUE(d.done());
    // The drop file gets the account's own spelling; what came after the answers is the game's.
    EXPECT_EQ(d.details().account, "Ann Smith");
    EXPECT_TRUE(d.details().colour);
    EXPECT_EQ(d.rest(), "M?");
}

TEST(LoginDialog, ThreeWrongPasswordsEndTheLogin) {
    LoginDialog d;
    d.start();
    d.feed("Ann\rSmith\r");
    d.answerLookup("Ann Smith", std::nullopt);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(d.feed("guess\r"), "\r\n");
        EXPECT_EQ(d.question(), Q::Verify);
        EXPECT_EQ(d.answerVerify(false),
                  i < 3 ? "Wrong password.\r\nPassword: " : "Wrong password. Goodbye.\r\n");
    }
    EXPECT_TRUE(d.refused());
    EXPECT_EQ(d.wrongPasswords(), 3);
    EXPECT_EQ(d.feed("more\r"), "");
}

TEST(LoginDialog, ANewCallerChoosesAPasswordTwice) {
    LoginDialog d;
    d.start();
    d.feed("Ann\rSmith\r");
    EXPECT_EQ(d.answerLookup(std::nullopt, std::nullopt), kNewAccount);
    struct Step {
        std::string keys, out;
    };
    const Step steps[] = {
        {"short\r", "\r\nA password needs at least 8 characters.\r\nNew password: "},
        {"long enough\r", "\r\nType it again: "},
        {"long enougH\r", "\r\nThe two passwords differ.\r\nNew password: "},
        {"long enough\r", "\r\nType it again: "},
        {"long enough\r", "\r\n"},
    };
    for (const Step& s : steps) EXPECT_EQ(d.feed(s.keys), s.out) << s.keys;
    EXPECT_EQ(d.question(), Q::Register);
    EXPECT_EQ(d.password(), "long enough");
    EXPECT_EQ(d.answerRegister(std::nullopt), "Your account has been made.\r\n");
    EXPECT_EQ(d.question(), Q::Enter);
    EXPECT_EQ(d.answerEnter(std::nullopt), kChoices);
    EXPECT_EQ(d.feed("n"), "N\r\n");
    EXPECT_TRUE(d.done());
    EXPECT_EQ(d.details().account, "Ann Smith");
}

TEST(LoginDialog, WhenNoAccountMayBeMade) {
    // Enter alone at the new password goes back to the names.
    LoginDialog back;
    back.start();
    back.feed("Ann\rSmith\r");
    back.answerLookup(std::nullopt, std::nullopt);
    EXPECT_EQ(back.feed("\r"), "\r\n" + kFirst);
    // Registration closed or used up: the caller may give another name, three times in all.
    LoginDialog closed;
    closed.start();
    const std::string told = "There is no account for Ann Smith. No more today.\r\n";
    for (int i = 1; i <= 3; ++i) {
        closed.feed("Ann\rSmith\r");
        EXPECT_EQ(closed.answerLookup(std::nullopt, "No more today."),
                  told + (i < 3 ? kFirst : "Goodbye.\r\n"));
    }
    EXPECT_TRUE(closed.refused());
    // The account cannot be made after all (the limit was reached meanwhile).
    LoginDialog late;
    late.start();
    late.feed("Ann\rSmith\r");
    late.answerLookup(std::nullopt, std::nullopt);
    late.feed("password\rpassword\r");
    EXPECT_EQ(late.answerRegister("Sorry."), "Sorry.\r\nGoodbye.\r\n");
    EXPECT_TRUE(late.refused());
}

TEST(LoginDialog, LineEditingLimits) {
    LoginDialog d;
    d.start();
    // Backspace on an empty line, control keys and bytes above 7Eh do nothing; the 36th
    // character is neither stored nor echoed.
    std::string keys = "\x08\x1b\t\x01\xff" + std::string(36, 'a');
    EXPECT_EQ(d.feed(keys), std::string(35, 'a'));
    EXPECT_EQ(d.feed("\n"), "\r\n" + kLast);  // a bare LF ends a line too
    EXPECT_EQ(d.feed("B\r"),
              "B\r\nYour first and last name together may have at most 35 "
              "characters.\r\n" +
                  kFirst);
    EXPECT_EQ(d.question(), Q::None);
    // A password keeps at most 64 characters.
    d.feed("Ann\rSmith\r");
    d.answerLookup("Ann Smith", std::nullopt);
    d.feed(std::string(70, 'p') + "\r");
    EXPECT_EQ(d.password(), std::string(64, 'p'));
}

TEST(LoginDialog, ColourIsOnlyForY) {
    // K adds a key only where the host takes them.
    for (char key : {'n', 'N', '\r', 'x', 'k'}) {
        LoginDialog d;
        EXPECT_EQ(d.startAuthenticated("Ann Smith"), kGreeting);
        EXPECT_EQ(d.question(), Q::Enter);
        EXPECT_EQ(d.answerEnter(std::nullopt), kChoices);
        EXPECT_EQ(d.feed(std::string(1, key)), "N\r\n");
        EXPECT_TRUE(d.done());
        EXPECT_FALSE(d.details().colour);
        EXPECT_EQ(d.details().account, "Ann Smith");
    }
}

TEST(LoginDialog, AnAccountThatMayNotPlayNowIsToldWhyBeforeTheColourQuestion) {
    LoginDialog d;
    d.startAuthenticated("Ann Smith");
    EXPECT_EQ(d.answerEnter("In play elsewhere.\r\n"), "In play elsewhere.\r\n");
    EXPECT_TRUE(d.refused());
    EXPECT_EQ(d.feed("y"), "");
}

// A dialog of the host with a contact line and ssh keys, logged in as Ann Smith.
LoginDialog loggedIn(std::string& shown) {
    LoginDialog d("Mail sysop@example.org.", true);
    d.start();
    d.feed("Ann\rSmith\r");
    d.answerLookup("Ann Smith", std::nullopt);
    d.feed("right one\r");
    d.answerVerify(true);
    shown = d.answerEnter(std::nullopt);
    return d;
}

const std::string kKeyChoices =
    "To change your password, press P; to add an SSH key, press K.\r\n" + kColour;

TEST(LoginDialog, AChangeOfPasswordAsksTheOldOneFirstAndAWrongOneCountsAsAGuess) {
    std::string shown;
    LoginDialog d = loggedIn(shown);
    EXPECT_EQ(shown, kKeyChoices);
    const std::string wrong = "Wrong password.\r\nMail sysop@example.org.\r\n";
    struct Step {
        std::string keys, out;
        Q question = Q::None;
    };
    const Step steps[] = {
        {"p", "P\r\nOld password: "},
        {"\r", "\r\n" + kKeyChoices},  // Enter alone: back to the choices
        {"P", "P\r\nOld password: "},
        {"guess one\r", "\r\n", Q::Verify},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(d.feed(s.keys), s.out) << s.keys;
        EXPECT_EQ(d.question(), s.question) << s.keys;
    }
    EXPECT_EQ(d.password(), "guess one");
    EXPECT_EQ(d.answerVerify(false), wrong + kKeyChoices);
    EXPECT_EQ(d.wrongPasswords(), 1);
    // The old password, then the new one twice; the host is asked to make it the account's.
    d.feed("p");
    d.feed("right one\r");
    EXPECT_EQ(d.answerVerify(true), "New password: ");
    EXPECT_EQ(d.feed("new secret\rnew secret\r"), "\r\nType it again: \r\n");
    EXPECT_EQ(d.question(), Q::Change);
    EXPECT_EQ(d.password(), "new secret");
    EXPECT_EQ(d.answerChange(std::nullopt), "Your password has been changed.\r\n" + kKeyChoices);
    EXPECT_EQ(d.password(), "");
    // Two more wrong old passwords make three with the first: goodbye, with the contact line.
    for (int i = 2; i <= 3; ++i) {
        d.feed("P");
        d.feed("guess\r");
        EXPECT_EQ(d.answerVerify(false), i < 3 ? wrong + kKeyChoices
                                               : "Wrong password. Goodbye.\r\nMail "
                                                 "sysop@example.org.\r\n");
    }
    EXPECT_TRUE(d.refused());
}

TEST(LoginDialog, AKeyIsPastedAtTheChoices) {
    std::string shown;
    LoginDialog d = loggedIn(shown);
    const std::string line = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIL8W ann@home";
    EXPECT_EQ(d.feed("k"),
              "K\r\nPaste the line of your public key's .pub file (ssh-ed25519 AAAA...), then "
              "press Enter.\r\nKey: ");
    // A key is no secret: it is echoed as it is pasted.
    EXPECT_EQ(d.feed(line + "\r\n"), line + "\r\n");
    EXPECT_EQ(d.question(), Q::AddKey);
    EXPECT_EQ(d.key(), line);
    EXPECT_EQ(d.answerAddKey("Not a key."), "Not a key.\r\n" + kKeyChoices);
    d.feed("K");
    d.feed(std::string(3000, 'a') + "\r");
    EXPECT_EQ(d.key().size(), 2048u);
    EXPECT_EQ(d.answerAddKey(std::nullopt),
              "The key has been added: ssh takes it for your account.\r\n" + kKeyChoices);
    EXPECT_EQ(d.feed("y"), "Y\r\n");
    EXPECT_TRUE(d.done());
}

TEST(LoginDialog, RefusesAfterThreeUnusableNames) {
    LoginDialog d;
    d.start();
    const std::string problem = "\r\nPlease type both a first and a last name.\r\n";
    EXPECT_EQ(d.feed("\r"), "\r\n" + kLast);
    EXPECT_EQ(d.feed("\r"), problem + kFirst);
    d.feed("  \r\r");
    EXPECT_FALSE(d.refused());
    EXPECT_EQ(d.feed("Ann\r   \rmore"), "Ann\r\n" + kLast + "   " + problem + "Goodbye.\r\n");
    EXPECT_TRUE(d.refused());
    EXPECT_FALSE(d.done());
    EXPECT_EQ(d.rest(), "");
}

}  // namespace
}  // namespace vex::host
