// What `zarnhost who` shows: the callers on the host now, each with transport, node, the time
// they came and how long they have typed nothing.
#include "host/control/who_report.h"

#include <cstdio>
#include <ctime>

namespace vex::host {
namespace {

// The result is 19 characters for a four-digit year, which leaves two blanks in the 21-wide Since
// column. localtime_r fills the local tm rather than a shared static one.
std::string localTime(std::chrono::system_clock::time_point t) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&seconds, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    return buf;
}

// Only ever lengthens: text already at or over width comes back whole, so a long value pushes the
// rest of its row right instead of being cut.
std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

std::string whoIs(const CallerStatus& c) {
    const std::string name = c.account.empty() ? "(not logged in)" : c.account;
    switch (c.stage) {
        case CallerStatus::Stage::Login:
            return name + ", at the login";
        case CallerStatus::Stage::Waiting:
            return name + ", waiting in line, place " + std::to_string(c.place);
        case CallerStatus::Stage::Playing:
            return name;
        case CallerStatus::Stage::Leaving:
            return name + ", leaving";
    }
    // Reached only if stage holds none of the four enumerators; the bare name is the fallback.
    return name;
}

}  // namespace

std::string idleText(std::chrono::seconds idle) {
    const long s = static_cast<long>(idle.count());
    char buf[32];
    // From an hour up, minutes wrap at 60: 3723 s gives 3723 / 3600 = 1, 62 % 60 = 2 and 3, so
    // "1:02:03". Below that, 750 s gives "12:30".
    if (s >= 3600) {
        std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    } else {
        std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    }
    return buf;
}

std::string whoReport(const std::string& gameDirectory, const std::string& doing,
                      const std::vector<CallerStatus>& callers) {
    std::string text = "zarnhost on " + gameDirectory + ", " + doing + ": " +
                       (callers.size() == 1 ? std::string("1 caller")
                                            : std::to_string(callers.size()) + " callers") +
                       "\n";
    if (callers.empty()) return text;
    text += "Node  Transport  Since                Idle     Caller\n";
    for (const CallerStatus& c : callers) {
        // A node shows only while playing and above 0; otherwise a dash keeps the column filled.
        const std::string node =
            c.stage == CallerStatus::Stage::Playing && c.node > 0 ? std::to_string(c.node) : "-";
        // The widths 6, 11, 21 and 9 match the heading's column starts, so change both together.
        text += padded(node, 6) + padded(c.transport, 11) + padded(localTime(c.since), 21) +
                padded(idleText(c.idle), 9) + whoIs(c) + " (" + c.peer + ")\n";
    }
    return text;
}

}  // namespace vex::host
