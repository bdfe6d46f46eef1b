// How an ssh user name names a caller: an account's name as it is ("Ann Smith"), or written
// without blanks, with '_' for each ("ann_smith"), compared as the game compares names; or
// "new", which asks for the login questions, where a new player makes an account.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/accounts/account_store.h"

namespace vex::host {

inline constexpr char kNewPlayerUser[] = "new";

// Whether user is "new" (in any case).
bool asksForNewAccount(std::string_view user);

// The account that user names: the one whose name is user, else, for a user without blanks,
// the one whose name with '_' for each blank is user. nullptr when there is none, when two
// accounts fit the form without blanks, or when user holds a byte that no name has.
const Account* accountForUser(const std::vector<Account>& accounts, std::string_view user);

// A name from the caller as the log shows it: bytes outside 20h-7Eh as '?', at most 40.
std::string printable(std::string_view text);

}  // namespace vex::host
