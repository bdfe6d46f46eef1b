// What the host asks a caller before the game starts, and the drop file it writes from it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace vex::host {

struct CallerDetails {
    std::string firstName;
    std::string lastName;
    bool colour = false;
};

// The most characters of a caller's name, "first last" together.
inline constexpr std::size_t kNameLimit = 35;

// Why a typed name cannot be used; nullopt when it can. Names are trimmed of blanks at both
// ends first; together, as "first last", they take 1 to 35 printable characters.
std::optional<std::string> nameProblem(const std::string& first, const std::string& last);

// Blanks at both ends removed.
std::string trimmed(const std::string& text);

// A DORINFO1.DEF for the caller, with CR LF line ends, as a BBS writes it.
std::string dropFileFor(const CallerDetails& caller, int minutes);

}  // namespace vex::host
