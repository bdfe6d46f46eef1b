// One entry of the host's accounts file: an account (its name, password hash, when and from
// where it was made, its last logins and ssh keys), or the name of a removed account, reserved; and
// its line in the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vex::host {

struct Account {
    Account() = default;
    Account(std::string name, std::string hash, std::int64_t created, std::string address)
        : name(std::move(name)),
          hash(std::move(hash)),
          created(created),
          address(std::move(address)) {}

    std::string name;                 // "First Last" as registered; the game knows the caller by it
    std::string hash;                 // from hashPassword(); empty for a reserved name
    std::int64_t created = 0;         // seconds since the epoch; for a reserved name, its removal
    std::string address = "-";        // where it was registered from; "-" for the sysop's
    std::int64_t lastLogin = 0;       // 0: never
    std::vector<std::string> recent;  // the addresses of the latest logins, the latest first
    std::vector<std::string> keys;    // ssh public keys, "type base64"

    // A removed account's name, which nobody may register until the sysop releases it.
    bool reserved() const { return hash.empty(); }
};

// The most login addresses remembered per account, and ssh keys.
inline constexpr std::size_t kRecentAddresses = 4;
inline constexpr std::size_t kMostKeys = 8;
// The most characters of an ssh key's line (an RSA key of 8192 bits takes about 1400).
inline constexpr std::size_t kLongestKeyLine = 2048;

// The file's line for an entry: "name TAB hash TAB created TAB address TAB last login TAB
// recent addresses TAB keys", the lists separated by commas, a reserved name's hash as "-".
std::string accountLine(const Account& account);
// An entry from its line, or from a line of the older four fields (name, hash, created,
// address); nullopt for a line that is neither.
std::optional<Account> parseAccountLine(std::string_view line);

}  // namespace vex::host
