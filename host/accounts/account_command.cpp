// The sysop's command for the accounts, run on the machine itself: zarnhost account list, add,
// remove, release and reset NAME (a new password typed twice, not echoed on a terminal), and
// key add NAME FILE.
#include "host/accounts/account_command.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <optional>

#include "host/accounts/account_store.h"
#include "host/accounts/caller_details.h"
#include "host/accounts/login_dialog.h"
#include "host/accounts/password_hash.h"
#include "host/accounts/public_key.h"
#include "host/base/tool_arguments.h"

namespace vex::host {
namespace {

// Turns the sysop's words into one operation on the accounts file and an exit code: 0 when it is
// done, 1 when the store, the key file or the password stands in the way, 2 for wrong usage or an
// unusable new name. The store is loaded once, and entries are looked up before a password is
// asked for, which settles the stored name and stops hopeless requests early. The store then reads
// the file anew under its lock and decides again. Pointers it gave out are stale after such a
// change, so names and counts are copied beforehand.
constexpr char kUsage[] =
    "usage: zarnhost account list [--game DIRECTORY]\n"
    "       zarnhost account add|remove|release|reset NAME [--game DIRECTORY]\n"
    "       zarnhost account key add NAME FILE [--game DIRECTORY]\n";

// Reads one line with the terminal's echo off when in is std::cin on a terminal.
std::optional<std::string> readSecret(std::istream& in, std::ostream& out, const char* prompt) {
    out << prompt << std::flush;
    termios saved{};
    // Any other stream, or a std::cin fed from a pipe or file, is read without touching terminal
    // settings. tcgetattr comes last, so saved is filled whenever terminal is true and can be put
    // back below.
    bool terminal =
        &in == &std::cin && ::isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        // TCSAFLUSH also drops input typed but not yet read, so keys struck before the prompt do
        // not end up in the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    bool ok = static_cast<bool>(std::getline(in, line));
    // The settings go back before the result of getline is looked at, so the end of input does not
    // leave the terminal without echo. The Enter key was not echoed either, hence the newline.
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        out << "\n";
    }
    if (!ok) return std::nullopt;
    // getline leaves the CR of a CR LF ending in place; it would otherwise count as a character of
    // the password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// A new password's hash, the password typed twice; nullopt, with the reason told, when it is
// not usable.
std::optional<std::string> newHash(std::istream& in, std::ostream& out, std::ostream& err) {
    auto first = readSecret(in, out, "New password: ");
    // The second prompt appears only when the first line was read, so the end of input at either
    // prompt leaves again empty and gives the same message.
    auto again = first ? readSecret(in, out, "Type it again: ") : std::nullopt;
    std::optional<std::string> hash;
    if (!again) {
        err << "zarnhost: no password given\n";
    } else if (*first != *again) {
        err << "zarnhost: the two passwords differ\n";
    } else if (first->size() < LoginDialog::kShortestPassword ||
               first->size() > LoginDialog::kLongestPassword) {
        err << "zarnhost: a password takes " << LoginDialog::kShortestPassword << " to "
            << LoginDialog::kLongestPassword << " characters\n";
    } else if (hash = hashPassword(*first); hash->empty()) {
        err << "zarnhost: cannot make a password hash\n";
        // An empty hash must not reach the store: Account::reserved() is simply an empty hash, so
        // the account would become a reserved name.
        hash.reset();
    }
    // Both plain texts are wiped whether the password was taken or refused; only the hash leaves
    // this function.
    if (first) wipe(*first);
    if (again) wipe(*again);
    return hash;
}

// Local time to the minute, 16 characters for a four-digit year. Zero is the "never" of
// Account::lastLogin, not the epoch.
std::string when(std::int64_t seconds) {
    if (seconds == 0) return "never";
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    char text[32];
    localtime_r(&t, &local);
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

// Fills up to width, but keeps at least one blank after a longer text so that columns never run
// together: "-" at width 6 gets five blanks, a text of 20 characters at width 18 gets one.
std::string padded(std::string text, std::size_t width) {
    text.resize(std::max(width, text.size() + 1), ' ');
    return text;
}

// Names, when made and from where, last login and keys, one account a line.
int list(const AccountStore& store, std::ostream& out) {
    if (store.accounts().empty()) {
        out << "zarnhost: no accounts\n";
        return 0;
    }
    out << padded("NAME", kNameLimit + 2) << padded("MADE", 18) << padded("LAST LOGIN", 18)
        << "KEYS  FROM\n";
    for (const Account& a : store.accounts()) {
        out << padded(a.name, kNameLimit + 2);
        // Removing an account puts the time of removal in created and leaves lastLogin alone. So
        // created is shown as "reserved since" here and the MADE column holds a dash.
        if (a.reserved()) {
            out << padded("-", 18) << padded(when(a.lastLogin), 18) << padded("-", 6)
                << "reserved since " << when(a.created) << ", its account removed";
        } else {
            out << padded(when(a.created), 18) << padded(when(a.lastLogin), 18)
                << padded(std::to_string(a.keys.size()), 6) << a.address;
        }
        // named() finds the entry itself too, so only a second match means a clash. Each entry of
        // a clashing group gets the remark.
        std::vector<const Account*> same = store.named(a.name);
        if (same.size() > 1) out << "; the game takes it for the same name as another here";
        out << "\n";
    }
    return 0;
}

// The ssh keys of a key file, one a line as in authorized_keys (blank lines and # comments
// aside); nullopt, with the reason told, when a line holds no key the host takes.
std::optional<std::vector<std::string>> keysIn(const std::string& file, std::ostream& err) {
    std::ifstream in(file);
    if (!in) {
        err << "zarnhost: cannot read " << file << ": " << std::strerror(errno) << "\n";
        return std::nullopt;
    }
    std::vector<std::string> keys;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        // Counted before blank lines and comments are skipped, so the number in a message is the
        // line's place in the file.
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string text = trimmed(line);
        if (text.empty() || text[0] == '#') continue;
        std::string why;
        auto key = readPublicKey(text, why);
        // One bad line refuses the whole file: no keys are returned, so addKeys() has not yet
        // stored any when it stops.
        if (!key) {
            err << "zarnhost: " << file << " line " << number << ": " << why << "\n";
            return std::nullopt;
        }
        keys.push_back(*key);
    }
    if (keys.empty()) err << "zarnhost: " << file << " holds no ssh public key\n";
    if (keys.empty()) return std::nullopt;
    return keys;
}

// Adds each key of a file to one existing account. The account is settled first, so an unknown or
// ambiguous name is reported before the file is opened.
int addKeys(AccountStore& store, const std::string& name, const std::string& file,
            std::ostream& out, std::ostream& err) {
    std::string error;
    const Account* account = store.pick(name, error);
    // pick() also returns reserved entries, and sets no reason when it does, so the reason is
    // given here.
    if (account && account->reserved()) error = "there is no account for " + name;
    if (!account || account->reserved()) {
        err << "zarnhost: " << error << "\n";
        return 1;
    }
    // A copy, because addKey() reads the accounts anew and account then points nowhere. The stored
    // spelling also keeps picking the same entry when several names count as one.
    const std::string stored = account->name;
    auto keys = keysIn(file, err);
    if (!keys) return 1;
    // Each key is a locked change of its own. When one is refused, for instance as a duplicate or
    // as the ninth, the ones before it stay in the account.
    for (const std::string& key : *keys) {
        if (!store.addKey(stored, key, error)) {
            err << "zarnhost: " << error << "\n";
            return 1;
        }
    }
    out << "zarnhost: added " << keys->size() << " ssh key" << (keys->size() == 1 ? "" : "s")
        << " to the account " << stored << "\n";
    return 0;
}

}  // namespace

int accountCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                   std::ostream& err) {
    const ToolArguments parsed = toolArguments(args);
    const std::string& game = parsed.game;
    const std::vector<std::string>& words = parsed.words;
    const std::string action = words.empty() ? "" : words[0];
    const bool named =
        action == "add" || action == "remove" || action == "release" || action == "reset";
    // The word counts are checked here so that the indexing below is within bounds: list alone, a
    // named action with its NAME, or the four words "key add NAME FILE".
    if (!(action == "list" && words.size() == 1) && !(named && words.size() == 2) &&
        !(action == "key" && words.size() == 4 && words[1] == "add")) {
        err << kUsage;
        return 2;
    }
    std::string name = canonicalName(words.size() > 1 ? words[action == "key" ? 2 : 1] : "");
    if (action == "add") {
        // The split is at the first blank, so "Mary Ann Lee" gives "Mary" and "Ann Lee". Without a
        // blank, first is the whole name and last is empty, and nameProblem() judges the pair.
        std::size_t blank = name.find(' ');
        std::string first = name.substr(0, blank);
        std::string last = blank == std::string::npos ? "" : name.substr(blank + 1);
        if (auto problem = nameProblem(first, last)) {
            err << "zarnhost: " << *problem << "\n";
            return 2;
        }
    } else if (named) {
        name = words[1];  // as given: blanks tell apart names stored before they were folded
    }

    AccountStore store(game);
    std::string error;
    if (!store.refresh(error)) {
        err << "zarnhost: " << error << "\n";
        return 1;
    }
    if (action == "list") return list(store, out);
    if (action == "key") return addKeys(store, words[2], words[3], out, err);
    std::string done;
    if (action == "remove" || action == "release") {
        const Account* entry = store.pick(name, error);
        // Copied before the change, which may erase the entry or reload the vector it lives in. If
        // nothing was picked, the store's own call below fails and gives the reason.
        std::string stored = entry ? entry->name : name;
        if (!(action == "remove" ? store.remove(name, error) : store.release(name, error))) {
            err << "zarnhost: " << error << "\n";
            return 1;
        }
        done = action == "remove" ? "removed the account " + stored +
                                        "; nobody may register its name until it is released"
                                  : "released the name " + stored;
    } else {
        std::vector<const Account*> taken = store.named(name);
        const Account* account = action == "reset" ? store.pick(name, error) : nullptr;
        // A name held by a single reserved entry does not stop an add: the sysop may take it back.
        // Two or more matching entries do, even if all are reserved.
        bool reserved = taken.size() == 1 && taken[0]->reserved();
        if (action == "add" && !taken.empty() && !reserved) {
            err << "zarnhost: there is already an account for " << taken[0]->name << "\n";
            return 1;
        }
        if (action == "reset" && (!account || account->reserved())) {
            err << "zarnhost: "
                << (account ? "there is no account for " + account->name + " (its name is reserved)"
                            : error)
                << "\n";
            return 1;
        }
        // Taken before newHash() and the change, since account is stale afterwards. For add it is
        // null, so the canonical name is used and no keys are counted.
        const std::string stored = account ? account->name : name;
        const std::size_t keys = account ? account->keys.size() : 0;
        auto hash = newHash(in, out, err);
        if (!hash) return 1;
        // The first true lets add() replace a reserved entry; the second makes setHash() drop the
        // ssh keys, so old keys do not outlive the old password. Both calls check the name again
        // under the lock, as the file may have changed while the password was typed.
        bool ok = action == "add" ? store.add({stored, *hash, std::time(nullptr), "-"}, true, error)
                                  : store.setHash(stored, *hash, true, error);
        if (!ok) {
            err << "zarnhost: " << error << "\n";
            return 1;
        }
        done = action == "add" ? "added the account " + stored +
                                     (reserved ? " (its reserved name taken back)" : "")
                               : "set a new password for " + stored;
        if (keys > 0)
            done +=
                " and took away its " + std::to_string(keys) + " ssh key" + (keys == 1 ? "" : "s");
    }
    out << "zarnhost: " << done << "\n";
    return 0;
}

}  // namespace vex::host
