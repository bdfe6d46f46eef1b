// A caller's name as the host keeps it and the game sees it, and the drop file written from it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vex::host {

struct CallerDetails {
    std::string account;  // the account's name as stored
    bool colour = false;
};

// The most characters of a caller's name, "first last" together.
inline constexpr std::size_t kNameLimit = 35;

// The one form of a name that the host registers, compares and stores: every run of blanks
// folded into one, none at either end. Two names that differ only in blanks are one caller to
// the game, which knows a caller by first name, a blank and last name.
std::string canonicalName(std::string_view name);
// Whether a and b are one name: the same canonical form, letter case aside, as the game
// compares names.
bool sameAccountName(std::string_view a, std::string_view b);

// Why a typed name cannot be used; nullopt when it can. Together, in the canonical form, the
// first and last name take 1 to 35 printable characters, neither of them empty.
std::optional<std::string> nameProblem(const std::string& first, const std::string& last);

// Blanks at both ends removed.
std::string trimmed(std::string_view text);

// The first and last name the drop file gives the game for an account: the name up to its
// first blank, and the rest without blanks at its ends. For a canonical name that is the name
// split at its first blank, which the game joins again with one blank; a name stored before
// names were folded keeps the name the game has always known its owner by.
std::pair<std::string, std::string> gameNames(std::string_view account);

// A DORINFO1.DEF for the caller, with CR LF line ends, as a BBS writes it.
std::string dropFileFor(const CallerDetails& caller, int minutes);

}  // namespace vex::host
