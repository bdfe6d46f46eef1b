// The host's accounts: one per caller name, with the password's hash, in a file of the host's
// own in the game directory (mode 0600, replaced whole through a temporary file and a rename).
// The telnet login, the web and ssh transports and the sysop's command all go through it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vex::host {

struct Account {
    std::string name;           // "First Last" as registered; the game knows the caller by it
    std::string hash;           // from hashPassword()
    std::int64_t created = 0;   // seconds since the epoch
    std::string address = "-";  // where it was registered from; "-" for the sysop's
};

// The file's name in the game directory.
inline constexpr char kAccountFile[] = "ZARNHOST.ACC";

// One line of the file ("name TAB hash TAB created TAB address"), and back; nullopt for a line
// that is not one.
std::string accountLine(const Account& account);
std::optional<Account> parseAccountLine(std::string_view line);

class AccountStore {
  public:
    explicit AccountStore(std::string gameDirectory);

    // Reads the file if it has changed since it was last read (a missing file holds no
    // accounts). False, with the reason, when it cannot be read or a line is damaged; the
    // accounts read before stay.
    bool refresh(std::string& error);
    const std::vector<Account>& accounts() const { return accounts_; }
    // The account whose name is the same as name under the game's own comparison (case does
    // not count); nullptr when there is none.
    const Account* find(std::string_view name) const;

    // Each change re-reads the file under a lock, applies itself and writes the file anew, so
    // that the host and the sysop's command do not lose each other's changes. False, with the
    // reason, when the file cannot be read or written or the change does not apply (add: the
    // name is taken; remove and setHash: there is no such account).
    bool add(const Account& account, std::string& error);
    bool remove(std::string_view name, std::string& error);
    bool setHash(std::string_view name, const std::string& hash, std::string& error);

  private:
    template <typename Change>
    bool change(Change apply, std::string& error);
    bool read(std::string& error);
    bool write(std::string& error);

    std::string directory_;
    std::string path_;
    std::vector<Account> accounts_;
    // What the file was when it was last read: device, inode, size and modification time.
    std::optional<std::vector<std::int64_t>> seen_;
};

}  // namespace vex::host
