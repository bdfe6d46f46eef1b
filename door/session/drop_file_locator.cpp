// Finding the drop file: the path the BBS names, or the drop file in a directory it names.
#include "door/session/drop_file_locator.h"

#include <algorithm>

#include "common/file_names.h"
#include "common/text.h"
#include "door/session/drop_file.h"

namespace vex {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// DORINFO<node>.DEF in any case, the node a number or one letter (how BBS software names
// nodes from 10 on: in hexadecimal, or onwards from a).
bool isNodeDropFile(const std::string& name) {
    constexpr std::string_view head = "DORINFO", tail = ".DEF";
    if (name.size() <= head.size() + tail.size()) return false;
    std::string_view n(name);
    std::string_view node = n.substr(head.size(), n.size() - head.size() - tail.size());
    return sameName(n.substr(0, head.size()), head) &&
           sameName(n.substr(n.size() - tail.size()), tail) &&
           ((node.size() == 1 && isLetter(node[0])) ||
            std::all_of(node.begin(), node.end(), isDigit));
}

// The name itself, else the first that matches it in another case; empty when none does.
std::string pickName(const std::vector<std::string>& sorted, std::string_view wanted) {
    for (const std::string& name : sorted)
        if (name == wanted) return name;
    for (const std::string& name : sorted)
        if (sameName(name, wanted)) return name;
    return "";
}

}  // namespace

std::string pickDropFile(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    std::string first = pickName(names, kDropFile);
    if (!first.empty()) return first;
    std::string found;
    for (const std::string& name : names) {
        if (!isNodeDropFile(name)) continue;
        if (!found.empty()) return "";
        found = name;
    }
    return found.empty() ? pickName(names, kDoor32File) : found;
}

std::optional<std::string> locateDropFile(FileSystem& fs, const std::string& argument) {
    auto names = fs.listDirectory(argument.empty() ? "." : argument);
    if (!names) return argument;
    std::string name = pickDropFile(*names);
    if (name.empty()) return std::nullopt;
    if (argument.empty()) return name;
    return argument.back() == '/' ? argument + name : argument + "/" + name;
}

}  // namespace vex
