#pragma once

#include <cstdint>

// The monotonic clock and the sleeps of the link. By default the system's
// clock; a test puts a scripted source in place, so that rules that depend
// on time are checked exactly and without waiting.
namespace platform {

class TickSource {
public:
    virtual ~TickSource() = default;
    // Microseconds on a monotonic clock (any origin).
    virtual uint64_t NowUs() = 0;
    virtual void SleepUs(uint64_t us) = 0;
};

// The source in use.
TickSource& Ticks();
// The system's monotonic clock and sleeps (one file per operating system).
TickSource& SystemTickSource();
// Test hook: puts a source in place; nullptr restores the system's.
void SetTickSource(TickSource* source);

// The millisecond tick: wraps like a 32-bit millisecond counter; compare
// ticks by subtraction.
uint32_t TickCount();
void SleepMs(uint32_t ms);

} // namespace platform
