#pragma once

#include <cstdint>

// How precisely and how urgently the calling thread runs.
namespace platform {

// The calling thread's timed waits (sleeps, condition waits) end at most
// slackNs nanoseconds after their deadline instead of the system's default
// allowance (50 µs on Linux), which lets the system batch wake-ups. Best
// effort: false where the system has no such setting.
bool SetThreadTimerSlack(uint32_t slackNs);

// Scheduling levels of a thread, lowest to highest.
enum class ThreadLevel { Idle, Lowest, Lower, Normal, Higher, Highest, TimeCritical };

// Gives the calling thread the level, as far as the system lets an ordinary
// user: false where it refused (the thread then runs as it did).
bool SetThreadLevel(ThreadLevel level);

} // namespace platform
