/*
 * Reads the wall clock through localtime_r and copies the broken-down fields into TLocalTime, with
 * the offset taken from tm_gmtoff.
 */
#include "platform/RecordClock.h"

#include <ctime>
#include <time.h>

namespace platform {

namespace {
constexpr int kFirstYear = 1900; // struct tm counts years from it
constexpr int kSecondsPerMinute = 60;
} // namespace

TLocalTime LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    struct tm local {};
    TLocalTime t;
    // If the conversion fails, the all-zero TLocalTime goes back.
    if (!::localtime_r(&now, &local))
        return t;
    t.Year = local.tm_year + kFirstYear;
    t.Month = local.tm_mon + 1;
    t.Day = local.tm_mday;
    t.Hour = local.tm_hour;
    t.Minute = local.tm_min;
    t.Second = local.tm_sec;
    // tm_gmtoff counts seconds east of UTC, so 3600 becomes +60 minutes.
    t.UtcOffsetMinutes = int(local.tm_gmtoff / kSecondsPerMinute);
    return t;
}

} // namespace platform
