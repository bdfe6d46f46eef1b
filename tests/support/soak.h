// How many times longer than in the test suite the long-running reliability tests run: the
// VEX_SOAK environment variable (make soak sets it), 1 when unset.
#pragma once

#include <cstdlib>

namespace vex::test {

inline int soakFactor() {
    const char* v = std::getenv("VEX_SOAK");
    int n = v ? std::atoi(v) : 1;
    return n < 1 ? 1 : n;
}

}  // namespace vex::test
