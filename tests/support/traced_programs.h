// What the tests that run the built programs under strace share: the tracer, its trace read
// call by call, and LeakSanitizer kept out of the programs it traces (it cannot work there).
#pragma once

#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace vex::test {

inline constexpr char kStrace[] = "/usr/bin/strace";

// While it lives, the programs started inherit ASAN_OPTIONS that switch leak checking off;
// the environment is as it was once it goes.
class LeaksUncheckedUnderTracer {
  public:
    LeaksUncheckedUnderTracer() {
        if (const char* was = std::getenv("ASAN_OPTIONS")) saved_ = was;
        ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    }
    ~LeaksUncheckedUnderTracer() {
        if (saved_) {
            ::setenv("ASAN_OPTIONS", saved_->c_str(), 1);
        } else {
            ::unsetenv("ASAN_OPTIONS");
        }
    }
    LeaksUncheckedUnderTracer(const LeaksUncheckedUnderTracer&) = delete;
    LeaksUncheckedUnderTracer& operator=(const LeaksUncheckedUnderTracer&) = delete;

  private:
    std::optional<std::string> saved_;
};

// A call of a traced program's main thread, as a line of `strace -f` shows it:
// "pid name(arguments) = result".
struct TracedCall {
    std::string name;
    long ordinal = 0;  // which call of its name it is, from 1
    std::string line;
    std::size_t open = 0;  // where the line's "(" stands
};

// The calls of the trace's main thread (the first to appear in it), in order.
inline std::vector<TracedCall> mainThreadCalls(const std::string& trace) {
    std::istringstream in(trace);
    std::string line;
    std::string mainPid;
    std::map<std::string, long> ordinals;
    std::vector<TracedCall> calls;
    while (std::getline(in, line)) {
        const std::size_t space = line.find(' ');
        const std::size_t open = line.find('(');
        if (space == std::string::npos || open == std::string::npos || open < space) continue;
        const std::string pid = line.substr(0, space);
        const std::size_t at = line.find_first_not_of(' ', space);
        std::string name = line.substr(at, open - at);
        if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) continue;
        if (mainPid.empty()) mainPid = pid;
        if (pid != mainPid) continue;
        const long ordinal = ++ordinals[name];
        calls.push_back({std::move(name), ordinal, line, open});
    }
    return calls;
}

}  // namespace vex::test
