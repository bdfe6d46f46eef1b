// The system clock: local date with weekday and time with hundredths of a second.
#include <sys/time.h>

#include <ctime>

#include "door/platform/platform_posix.h"

namespace vex {

ClockReading SystemClock::now() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    time_t secs = tv.tv_sec;
    tm local{};
    localtime_r(&secs, &local);
    ClockReading r;
    r.year = static_cast<uint16_t>(local.tm_year + 1900);
    r.month = static_cast<uint8_t>(local.tm_mon + 1);
    r.day = static_cast<uint8_t>(local.tm_mday);
    r.weekday = static_cast<uint8_t>(local.tm_wday);
    r.hour = static_cast<uint8_t>(local.tm_hour);
    r.minute = static_cast<uint8_t>(local.tm_min);
    r.second = static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
    r.hundredths = static_cast<uint8_t>(tv.tv_usec / 10000);
    return r;
}

}  // namespace vex
