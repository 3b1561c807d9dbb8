#pragma once

// The wall clock as a recording names and stamps its file: local time with
// its offset from UTC.
namespace platform {

struct TLocalTime {
    int Year = 0;
    int Month = 0; // 1..12
    int Day = 0;   // 1..31
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int UtcOffsetMinutes = 0; // local time minus UTC: +60 for UTC+01:00
};

TLocalTime LocalTimeNow();

} // namespace platform
