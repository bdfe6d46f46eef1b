// The host's accounts: one per caller name, with the password's hash, in a file of the host's
// own in the game directory (mode 0600, replaced whole through a temporary file and a rename).
// The telnet login, the web and ssh transports and the sysop's command all go through it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/accounts/account.h"

namespace vex::host {

// The file's name in the game directory.
inline constexpr char kAccountFile[] = "ZARNHOST.ACC";

class AccountStore {
  public:
    // Why a new account may not be added to the accounts as the file holds them; nullopt when
    // it may.
    using Admission = std::function<std::optional<std::string>(const std::vector<Account>&)>;

    explicit AccountStore(std::string gameDirectory);

    // Reads the file if it has changed since it was last read (a missing file holds no
    // accounts). False, with the reason, when it cannot be read or a line is damaged; the
    // accounts read before stay.
    bool refresh(std::string& error);
    const std::vector<Account>& accounts() const { return accounts_; }
    // The entries (accounts and reserved names) whose name is name under the canonical form;
    // more than one only in a file written before names were folded.
    std::vector<const Account*> named(std::string_view name) const;
    // The account named so; nullptr when there is none, when the name is reserved, or when
    // several entries share it.
    const Account* find(std::string_view name) const;
    // The groups of entries that share one name under the canonical form.
    std::vector<std::vector<const Account*>> collisions() const;

    // Each change re-reads the file under a lock, applies itself and writes the file anew, so
    // that the host and the sysop's command do not lose each other's changes. False, with the
    // reason, when the file cannot be read or written or the change does not apply.
    //
    // add: the account, its name in the canonical form; refused when the name is taken, or
    // reserved unless takeReserved (the sysop's add, which takes it back), or when admit, asked
    // with the accounts as the file holds them under the lock, says why not.
    bool add(Account account, bool takeReserved, std::string& error, const Admission& admit = {});
    // The names below are as the sysop or the login gives them (one of the store's own will
    // do): an entry's exact name picks it among several that share the canonical form.
    //
    // remove: the account goes, and its name stays reserved (unless another entry holds it).
    bool remove(std::string_view name, std::string& error);
    // release: a reserved name is set free, so that it can be registered again.
    bool release(std::string_view name, std::string& error);
    // setHash: a new password; dropKeys takes the account's ssh keys away too.
    bool setHash(std::string_view name, const std::string& hash, bool dropKeys, std::string& error);
    // A login to the account from address at time now: the last login and the latest addresses.
    bool recordLogin(std::string_view name, const std::string& address, std::int64_t now,
                     std::string& error);
    // addKey: an ssh public key ("type base64") for the account; refused when it has it already
    // or has kMostKeys.
    bool addKey(std::string_view name, const std::string& key, std::string& error);

    // The entry that name picks for a change (see above); nullptr, with the reason, when none.
    const Account* pick(std::string_view name, std::string& why) const;

  private:
    template <typename Change>
    bool change(Change apply, std::string& error);
    template <typename Edit>
    bool editAccount(std::string_view name, Edit edit, std::string& error);
    bool read(std::string& error);
    bool write(std::string& error);

    std::string directory_;
    std::string path_;
    std::vector<Account> accounts_;
    // What the file was when it was last read: device, inode, size and modification time.
    std::optional<std::vector<std::int64_t>> seen_;
};

}  // namespace vex::host
