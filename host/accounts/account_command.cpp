// The sysop's command for the accounts: zarnhost account add|remove|reset NAME, run on the
// machine itself, with the new password typed twice (not echoed on a terminal).
#include "host/accounts/account_command.h"

#include <termios.h>
#include <unistd.h>

#include <ctime>
#include <iostream>
#include <optional>

#include "host/accounts/account_store.h"
#include "host/accounts/caller_details.h"
#include "host/accounts/login_dialog.h"
#include "host/accounts/password_hash.h"

namespace vex::host {
namespace {

constexpr char kUsage[] = "usage: zarnhost account add|remove|reset NAME [--game DIRECTORY]\n";

// Reads one line with the terminal's echo off when in is std::cin on a terminal.
std::optional<std::string> readSecret(std::istream& in, std::ostream& out, const char* prompt) {
    out << prompt << std::flush;
    termios saved{};
    bool terminal =
        &in == &std::cin && ::isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    bool ok = static_cast<bool>(std::getline(in, line));
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        out << "\n";
    }
    if (!ok) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// A new password, typed twice; nullopt, with the reason told, when it is not usable.
std::optional<std::string> newPassword(std::istream& in, std::ostream& out, std::ostream& err) {
    auto first = readSecret(in, out, "New password: ");
    auto again = first ? readSecret(in, out, "Type it again: ") : std::nullopt;
    std::optional<std::string> result;
    if (!again) {
        err << "zarnhost: no password given\n";
    } else if (*first != *again) {
        err << "zarnhost: the two passwords differ\n";
    } else if (first->size() < LoginDialog::kShortestPassword ||
               first->size() > LoginDialog::kLongestPassword) {
        err << "zarnhost: a password takes " << LoginDialog::kShortestPassword << " to "
            << LoginDialog::kLongestPassword << " characters\n";
    } else {
        result = *first;
    }
    if (first) wipe(*first);
    if (again) wipe(*again);
    return result;
}

}  // namespace

int accountCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                   std::ostream& err) {
    std::string game = ".";
    std::vector<std::string> words;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--game" && i + 1 < args.size()) {
            game = args[++i];
        } else {
            words.push_back(args[i]);
        }
    }
    if (words.size() != 2 || (words[0] != "add" && words[0] != "remove" && words[0] != "reset")) {
        err << kUsage;
        return 2;
    }
    const std::string& action = words[0];
    std::string name = trimmed(words[1]);
    std::size_t blank = name.find(' ');
    if (action == "add") {
        std::string first = name.substr(0, blank);
        std::string last = blank == std::string::npos ? "" : name.substr(blank + 1);
        if (auto problem = nameProblem(first, last)) {
            err << "zarnhost: " << *problem << "\n";
            return 2;
        }
        name = trimmed(first) + " " + trimmed(last);
    }

    AccountStore store(game);
    std::string error;
    bool ok = store.refresh(error);
    if (ok && action == "remove") {
        ok = store.remove(name, error);
    } else if (ok) {
        const Account* existing = store.find(name);
        if (action == "add" && existing) {
            err << "zarnhost: there is already an account for " << existing->name << "\n";
            return 1;
        }
        if (action == "reset" && !existing) {
            err << "zarnhost: there is no account for " << name << "\n";
            return 1;
        }
        if (existing) name = existing->name;  // as stored, whatever case it was typed in
        auto password = newPassword(in, out, err);
        if (!password) return 1;
        std::string hash = hashPassword(*password);
        wipe(*password);
        if (hash.empty()) {
            err << "zarnhost: cannot make a password hash\n";
            return 1;
        }
        ok = action == "add" ? store.add({name, hash, std::time(nullptr), "-"}, error)
                             : store.setHash(name, hash, error);
    }
    if (!ok) {
        err << "zarnhost: " << error << "\n";
        return 1;
    }
    out << "zarnhost: "
        << (action == "add"      ? "added the account "
            : action == "remove" ? "removed the account "
                                 : "set a new password for ")
        << name << "\n";
    return 0;
}

}  // namespace vex::host
