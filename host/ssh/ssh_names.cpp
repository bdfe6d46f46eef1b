// How an ssh user name names a caller: an account's name as it is ("Ann Smith"), or written
// without blanks, with '_' for each ("ann_smith"), compared as the game compares names; or
// "new", which asks for the login questions, where a new player makes an account.
#include "host/ssh/ssh_names.h"

#include <algorithm>

#include "common/text.h"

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
    for (const Account& a : accounts)
        if (sameName(a.name, user)) return &a;
    if (user.find(' ') != std::string_view::npos) return nullptr;
    const Account* found = nullptr;
    for (const Account& a : accounts) {
        std::string joined = a.name;
        std::replace(joined.begin(), joined.end(), ' ', '_');
        if (!sameName(joined, user)) continue;
        if (found) return nullptr;
        found = &a;
    }
    return found;
}

std::string printable(std::string_view text) {
    std::string out(text.substr(0, kLoggedLength));
    for (char& c : out)
        if (!printableByte(c)) c = '?';
    return out;
}

}  // namespace vex::host
