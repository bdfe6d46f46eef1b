// What the tests that run the built programs under strace share: the tracer, and LeakSanitizer
// kept out of the programs it traces (it cannot work under a tracer; the other sanitizers do).
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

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

}  // namespace vex::test
