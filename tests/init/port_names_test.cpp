// The names of the trading ports.
#include "init/port_names.h"

#include <gtest/gtest.h>

#include <set>

namespace vex {
namespace {

TEST(PortNames, FiftyDistinctShortNamesAfterThePlaceholder) {
    EXPECT_EQ(kPortNames[1], "Federation HQ");
    std::set<std::string_view> names;
    // A name of 35 characters just leaves room for the NUL in a 36-byte field. The set drops
    // duplicates, so its size equals the table's only if all names differ.
    for (std::string_view name : kPortNames) {
        EXPECT_GE(name.size(), 1u);
        EXPECT_LE(name.size(), 35u) << name;
        for (char c : name) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << name;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), kPortNames.size());
}

}  // namespace
}  // namespace vex
