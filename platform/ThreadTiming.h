#pragma once

#include <cstdint>

// How precisely the calling thread's timed waits end.
namespace platform {

// The calling thread's timed waits (sleeps, condition waits) end at most
// slackNs nanoseconds after their deadline instead of the system's default
// allowance (50 µs on Linux), which lets the system batch wake-ups. Best
// effort: false where the system has no such setting.
bool SetThreadTimerSlack(uint32_t slackNs);

} // namespace platform
