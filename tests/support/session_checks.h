// Helpers for tests that run a stage of a session in-process and look at what the caller saw.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vex::test {

// Runs a stage that ends the session and gives the exit code it ended with (-1: it returned).
int exitCodeOf(const std::function<void()>& stage);

// Passes when needle stands in haystack byte for byte; shows both readably when it does not.
::testing::AssertionResult contains(const std::string& haystack, const std::string& needle);

// How often needle stands in haystack (overlapping ones counted too).
std::size_t occurrences(const std::string& haystack, const std::string& needle);

// The ANSI sequence of colour n, short for the expected texts of the tests.
std::string c(unsigned n);

}  // namespace vex::test
