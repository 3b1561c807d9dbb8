/*
 * Takes UTC from the system clock and converts it to local time for the current zone. The offset
 * is the difference of the two stamps as FILETIME counts.
 */
#include "platform/RecordClock.h"

#include <windows.h>

namespace platform {

namespace {

constexpr long long kFileTimePerMinute = 600000000LL; // 100 ns units

// Joins both halves into one 64-bit count of 100 ns units.
long long FileTimeOf(const SYSTEMTIME& t) {
    FILETIME f{};
    ::SystemTimeToFileTime(&t, &f);
    return (static_cast<long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
}

} // namespace

TLocalTime LocalTimeNow() {
    SYSTEMTIME utc{};
    SYSTEMTIME local{};
    ::GetSystemTime(&utc);
    TLocalTime t;
    // If the conversion fails, the all-zero TLocalTime goes back.
    if (!::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        return t;
    t.Year = local.wYear;
    t.Month = local.wMonth;
    t.Day = local.wDay;
    t.Hour = local.wHour;
    t.Minute = local.wMinute;
    t.Second = local.wSecond;
    // Both stamps share the milliseconds: their difference is whole minutes.
    const long long diff = FileTimeOf(local) - FileTimeOf(utc);
    // Rounds to the nearest minute, half away from zero: 36,000,000,000 units plus 300,000,000,
    // divided by 600,000,000, truncates to 60.
    t.UtcOffsetMinutes =
        int((diff + (diff < 0 ? -1 : 1) * kFileTimePerMinute / 2) / kFileTimePerMinute);
    return t;
}

} // namespace platform
