// A caller's name as the host keeps it and the game sees it, and the drop file written from it.
#include "host/accounts/caller_details.h"

#include <algorithm>

#include "common/text.h"

namespace vex::host {
namespace {

// A byte of 0x80 or above fails whether char is signed or not, being either negative or above
// 0x7E. An empty string passes, so nameProblem tests for emptiness first.
bool printable(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

}  // namespace

// A blank is kept only after a character that is not one, which drops leading blanks and folds
// runs, so at most one blank is left at the end to take off: "  Ann   Lee " gives "Ann Lee". Tabs
// are not blanks here.
std::string canonicalName(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (c != ' ') {
            out.push_back(c);
        } else if (!out.empty() && out.back() != ' ') {
            out.push_back(' ');
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

bool sameAccountName(std::string_view a, std::string_view b) {
    return sameName(canonicalName(a), canonicalName(b));
}

std::string trimmed(std::string_view text) {
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return "";
    std::size_t end = text.find_last_not_of(' ');
    return std::string(text.substr(start, end - start + 1));
}

std::optional<std::string> nameProblem(const std::string& first, const std::string& last) {
    std::string f = canonicalName(first), l = canonicalName(last);
    if (f.empty() || l.empty()) return "Please type both a first and a last name.";
    if (!printable(f) || !printable(l)) return "Please use letters, digits and punctuation only.";
    // The 1 is the blank that joins the two: 17 + 1 + 17 = 35 passes, 18 + 1 + 17 = 36 does not.
    if (f.size() + 1 + l.size() > kNameLimit)
        return "Your first and last name together may have at most 35 characters.";
    return std::nullopt;
}

// "Mary Ann Lee" gives "Mary" and "Ann Lee"; a name without a blank gets an empty last name.
std::pair<std::string, std::string> gameNames(std::string_view account) {
    std::size_t blank = account.find(' ');
    if (blank == std::string_view::npos) return {std::string(account), ""};
    return {std::string(account.substr(0, blank)), trimmed(account.substr(blank + 1))};
}

std::string dropFileFor(const CallerDetails& caller, int minutes) {
    auto [first, last] = gameNames(caller.account);
    // The lines carry no labels, so their order is the format; an empty last name still takes up
    // its line.
    const std::string lines[] = {
        "VEXMOOR HOST",
        "SYSOP",
        "SYSOP",
        "COM1",
        "38400 BAUD,N,8,1",
        "0",
        first,
        last,
        "TELNET",
        caller.colour ? "1" : "0",
        "10",
        std::to_string(minutes),
    };
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

}  // namespace vex::host
