// The run-wide values of one door session, and the tick handler that counts its time.
#include "door/session/door_session.h"

namespace vex {

void onTick(DoorSession& s) {
    s.ticks.fetch_add(1);
    uint8_t tick = static_cast<uint8_t>(s.tickInSecond.load() + 1);
    if (tick < s.ticksPerSecond) {
        s.tickInSecond.store(tick);
        return;
    }
    s.tickInSecond.store(0);
    s.idleSeconds.fetch_add(1);  // one atomic step, so a key wait's reset to 0 is never lost
    uint8_t second = static_cast<uint8_t>(s.secondInMinute.load() + 1);
    if (second < 60) {
        s.secondInMinute.store(second);
        return;
    }
    s.secondInMinute.store(0);
    uint16_t minutes = s.minutesLeft.load();
    if (minutes > 0) s.minutesLeft.store(static_cast<uint16_t>(minutes - 1));
}

}  // namespace vex
