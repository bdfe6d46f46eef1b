// How an ssh user name names a caller: an account's name as it is ("Ann Smith"), or written
// without blanks, with '_' for each ("ann_smith"), compared as the game compares names; or
// "new", which asks for the login questions, where a new player makes an account.
#include "host/ssh/ssh_names.h"

#include <algorithm>

#include "common/text.h"
#include "host/accounts/caller_details.h"

namespace vex::host {
namespace {

constexpr std::size_t kLoggedLength = 40;

bool printableByte(char c) {
    return c >= 0x20 && c <= 0x7E;
}

}  // namespace

bool asksForNewAccount(std::string_view user) {
    return sameName(user, kNewPlayerUser);
}

const Account* accountForUser(const std::vector<Account>& accounts, std::string_view user) {
    if (user.empty() || !std::all_of(user.begin(), user.end(), printableByte)) return nullptr;
    // The one entry that has the name, or, for a user without blanks, the one whose name with
    // '_' for each blank is user; a reserved name, or one that several entries share, names
    // no account.
    const Account* found = nullptr;
    int entries = 0;
    for (const Account& a : accounts) {
        if (!sameAccountName(a.name, user)) continue;
        found = &a;
        ++entries;
    }
    if (entries == 0 && user.find(' ') == std::string_view::npos) {
        for (const Account& a : accounts) {
            std::string joined = canonicalName(a.name);
            std::replace(joined.begin(), joined.end(), ' ', '_');
            if (!sameName(joined, user)) continue;
            found = &a;
            ++entries;
        }
    }
    return entries == 1 && !found->reserved() ? found : nullptr;
}

std::string printable(std::string_view text) {
    std::string out(text.substr(0, kLoggedLength));
    for (char& c : out)
        if (!printableByte(c)) c = '?';
    return out;
}

}  // namespace vex::host
