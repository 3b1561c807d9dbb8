#pragma once

#include <cstdint>

// The millisecond tick and plain sleeps. The tick is monotonic and wraps
// like a 32-bit millisecond counter; compare ticks by subtraction.
namespace platform {

uint32_t TickCount();
void SleepMs(uint32_t ms);

} // namespace platform
