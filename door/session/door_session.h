// The run-wide values of one door session, and the tick handler that counts its time.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace vex {

inline constexpr uint16_t kLocalPort = 255;
inline constexpr uint16_t kIdleLimitSeconds = 120;

struct DoorSession {
    uint16_t today = 0;    // month x 256 + day, taken once at start-up
    uint16_t comPort = 0;  // 0-3 for COM1-COM4, 255 local mode
    bool ansi = false;     // colour sequences are sent
    std::atomic<uint16_t> minutesLeft{0};
    std::atomic<uint16_t> idleSeconds{0};
    uint8_t ticksPerSecond = 18;
    std::atomic<uint32_t> ticks{0};  // every tick of the run
    std::atomic<uint8_t> tickInSecond{0};
    std::atomic<uint8_t> secondInMinute{0};
    std::string callerName;  // "first last", at most 35 characters

    bool localMode() const { return comPort == kLocalPort; }
};

// One timer tick: seconds from ticks, idle seconds and minutes from 60 seconds; minutes never
// fall below 0.
void onTick(DoorSession& s);

}  // namespace vex
