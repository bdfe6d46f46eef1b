// Helpers for tests that run a stage of a session in-process and look at what the caller saw.
#include "tests/support/session_checks.h"

#include "door/session/door.h"
#include "tests/support/door_fixture.h"

namespace vex::test {

int exitCodeOf(const std::function<void()>& stage) {
    try {
        stage();
    } catch (const SessionEnd& end) {
        return end.code;
    }
    return -1;
}

::testing::AssertionResult contains(const std::string& haystack, const std::string& needle) {
    if (haystack.find(needle) != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "\n  expected to find: " << visible(needle) << "\n  in: " << visible(haystack);
}

std::size_t occurrences(const std::string& haystack, const std::string& needle) {
    std::size_t n = 0;
    for (auto at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + 1))
        ++n;
    return n;
}

std::string c(unsigned n) {
    return colourSequence(n);
}

}  // namespace vex::test
