// A game directory held in memory on which whole sessions are played one after another, as the
// BBS would start them, for random play and fuzzing.
#pragma once

#include <string>
#include <string_view>

#include "tests/support/fake_platform.h"
#include "tests/support/memory_file_system.h"

namespace vex::test {

class MemoryGame {
  public:
    MemoryGame();
    MemoryGame(const MemoryGame&) = delete;
    MemoryGame& operator=(const MemoryGame&) = delete;

    MemoryFileSystem files;
    FakePlatform platform{"/nonexistent-game-directory"};

    // Writes the drop file and plays one session through the real start-up at the given time,
    // the keys typed on the caller's line (on the local keyboard when the drop file says COM0);
    // the line drops once they are all read, or once `hangUpAfter` of them are (0: before the
    // first). Returns the exit code.
    int play(const std::string& dropFile, std::string_view keys, const ClockReading& when,
             int hangUpAfter = -1);
    // What the caller (or, in local mode, the console) received in the last session.
    const std::string& output() const;

  private:
    bool localLast_ = false;
};

}  // namespace vex::test
