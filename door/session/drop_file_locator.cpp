// Finding the drop file: the path the BBS names, or the drop file in a directory it names.
#include "door/session/drop_file_locator.h"

#include <algorithm>

#include "common/file_names.h"
#include "common/text.h"

namespace vex {
namespace {

// DORINFO<digits>.DEF in any case.
bool isNodeDropFile(const std::string& name) {
    constexpr std::string_view head = "DORINFO", tail = ".DEF";
    if (name.size() <= head.size() + tail.size()) return false;
    std::string_view n(name);
    std::string_view digits = n.substr(head.size(), n.size() - head.size() - tail.size());
    return sameName(n.substr(0, head.size()), head) &&
           sameName(n.substr(n.size() - tail.size()), tail) &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string pickDropFile(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        if (name == kDropFile) return name;
    for (const std::string& name : names)
        if (sameName(name, kDropFile)) return name;
    std::string found;
    for (const std::string& name : names) {
        if (!isNodeDropFile(name)) continue;
        if (!found.empty()) return "";
        found = name;
    }
    return found;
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
