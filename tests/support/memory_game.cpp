// A game directory held in memory on which whole sessions are played one after another, as the
// BBS would start them, for random play and fuzzing.
#include "tests/support/memory_game.h"

#include "common/file_names.h"
#include "door/commands/door_program.h"
#include "door/session/drop_file.h"

namespace vex::test {

ClockReading RunningClock::now() {
    const ClockReading shown = reading;
    if (++reading.hundredths == 100) {
        reading.hundredths = 0;
        if (++reading.second == 60) {
            reading.second = 0;
            if (++reading.minute == 60) {
                reading.minute = 0;
                reading.hour = static_cast<uint8_t>((reading.hour + 1) % 24);
            }
        }
    }
    return shown;
}

MemoryGame::MemoryGame() {
    platform.interposeFiles(&files);
    platform.locks = &locks;
}

int MemoryGame::play(const std::string& dropFile, std::string_view keys, const ClockReading& when,
                     int hangUpAfter) {
    files.closeAll();  // the last session's process has ended
    locks.events.clear();
    files.put(kDropFile, dropFile);
    platform.runningClock.reading = when;
    platform.line = ScriptedLine{};
    platform.line.hangUpWhenDrained = hangUpWhenDrained;
    platform.line.onReceive = onKey;
    platform.console.keys.clear();
    platform.console.output.clear();
    localLast_ = DropFile(dropFile).comPort() == kLocalPort;
    if (localLast_) {
        platform.console.keys.assign(keys.begin(), keys.end());
    } else {
        platform.line.type(keys);
    }
    if (hangUpAfter == 0) platform.line.carrierOn = false;
    if (hangUpAfter > 0) platform.line.keysUntilHangUp = hangUpAfter;
    return runDoor(platform, options, gameHooks());
}

const std::string& MemoryGame::output() const {
    return localLast_ ? platform.console.output : platform.line.output;
}

}  // namespace vex::test
