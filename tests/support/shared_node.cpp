// A node of the shared game played in the test's own process.
#include "tests/support/shared_node.h"

#include "common/file_names.h"
#include "door/commands/door_program.h"

namespace vex::test {

SharedNode::SharedNode(const TempDir& game) : platform(game.path()) {
    platform.clockStub.reading = ClockReading{2026, 3, 5, 4, 9, 7, 0, 0};
    options.shared = true;
}

int SharedNode::play(const std::string& first, const std::string& last, const std::string& keys) {
    drop.write(kDropFile, dropFileText(first, last));
    options.dropFile = drop.file(kDropFile);
    platform.line.type(keys);
    return runDoor(platform, options, gameHooks());
}

}  // namespace vex::test
