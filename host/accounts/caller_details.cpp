// What the host asks a caller before the game starts, and the drop file it writes from it.
#include "host/accounts/caller_details.h"

#include <algorithm>

namespace vex::host {
namespace {

bool printable(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

}  // namespace

std::string trimmed(const std::string& text) {
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) return "";
    std::size_t end = text.find_last_not_of(' ');
    return text.substr(start, end - start + 1);
}

std::optional<std::string> nameProblem(const std::string& first, const std::string& last) {
    std::string f = trimmed(first), l = trimmed(last);
    if (f.empty() || l.empty()) return "Please type both a first and a last name.";
    if (!printable(f) || !printable(l)) return "Please use letters, digits and punctuation only.";
    if (f.size() + 1 + l.size() > kNameLimit)
        return "Your first and last name together may have at most 35 characters.";
    return std::nullopt;
}

std::string dropFileFor(const CallerDetails& caller, int minutes) {
    const std::string lines[] = {
        "VEXMOOR HOST",
        "SYSOP",
        "SYSOP",
        "COM1",
        "38400 BAUD,N,8,1",
        "0",
        trimmed(caller.firstName),
        trimmed(caller.lastName),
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
