// A game directory held in memory on which whole sessions are played one after another, as the
// BBS would start them, for random play and fuzzing.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "door/session/startup.h"
#include "tests/support/fake_platform.h"
#include "tests/support/memory_file_system.h"

namespace vex::test {

// A clock that moves on by a hundredth of a second at every reading, as a real one never stands
// still (the game's draws from the clock rely on that); the date stays.
class RunningClock : public Clock {
  public:
    ClockReading reading;
    ClockReading now() override;
};

// The scripted platform with the running clock.
class RunningPlatform : public FakePlatform {
  public:
    using FakePlatform::FakePlatform;
    RunningClock runningClock;
    Clock& clock() override { return runningClock; }
};

class MemoryGame {
  public:
    MemoryGame();
    MemoryGame(const MemoryGame&) = delete;
    MemoryGame& operator=(const MemoryGame&) = delete;

    MemoryFileSystem files;
    ScriptedLocks locks;
    RunningPlatform platform{"/nonexistent-game-directory"};
    // Whether the line drops once the keys are all read; if not, the caller stays on the line
    // without typing until the idle limit ends the session.
    bool hangUpWhenDrained = true;
    // Called with every key the game reads.
    std::function<void(uint8_t)> onKey;
    // How the door is run (the shared game, for one).
    DoorOptions options;

    // Writes the drop file and plays one session through the real start-up from the given time,
    // the keys typed on the caller's line (on the local keyboard when the drop file says COM0);
    // the line drops once `hangUpAfter` of them are read (0: before the first). Returns the exit
    // code.
    int play(const std::string& dropFile, std::string_view keys, const ClockReading& when,
             int hangUpAfter = -1);
    // What the caller (or, in local mode, the console) received in the last session.
    const std::string& output() const;

  private:
    bool localLast_ = false;
};

}  // namespace vex::test
