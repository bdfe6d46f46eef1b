// A node of the shared game in the test's own process: a drop file, line and clock of its own
// (Thursday 5 March 2026, 09:07 on every node), the game directory's real locks.
#pragma once

#include <string>

#include "door/session/startup.h"
#include "tests/support/door_fixture.h"

namespace vex::test {

struct SharedNode {
    TempDir drop;
    FakePlatform platform;
    DoorOptions options;

    explicit SharedNode(const TempDir& game);
    // A whole session of the caller of that name, the keys typed as the game asks; its exit code.
    int play(const std::string& first, const std::string& last, const std::string& keys);
    const std::string& output() const { return platform.line.output; }
};

}  // namespace vex::test
