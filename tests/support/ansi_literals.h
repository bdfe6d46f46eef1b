// The ANSI colour sequences written out by hand, for byte-exact comparisons of terminal output.
#pragma once

#include <string>

namespace vex::test {

// The sequence that selects colour n (0-31), as the caller's terminal receives it.
inline std::string esc(unsigned n) {
    static const char* const kSequences[32] = {
        "\x1b[0;30m",     "\x1b[0;34m",     "\x1b[0;32m",     "\x1b[0;36m",     "\x1b[0;31m",
        "\x1b[0;35m",     "\x1b[0;33m",     "\x1b[0;37m",     "\x1b[0;1;30m",   "\x1b[0;1;34m",
        "\x1b[0;1;32m",   "\x1b[0;1;36m",   "\x1b[0;1;31m",   "\x1b[0;1;35m",   "\x1b[0;1;33m",
        "\x1b[0;1;37m",   "\x1b[0;5;30m",   "\x1b[0;5;34m",   "\x1b[0;5;32m",   "\x1b[0;5;36m",
        "\x1b[0;5;31m",   "\x1b[0;5;35m",   "\x1b[0;5;33m",   "\x1b[0;5;37m",   "\x1b[0;1;5;30m",
        "\x1b[0;1;5;34m", "\x1b[0;1;5;32m", "\x1b[0;1;5;36m", "\x1b[0;1;5;31m", "\x1b[0;1;5;35m",
        "\x1b[0;1;5;33m", "\x1b[0;1;5;37m"};
    return kSequences[n & 31];
}

}  // namespace vex::test
