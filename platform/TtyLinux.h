#pragma once

#include <cstddef>
#include <cstdint>

// Linux-only tty calls kept apart because their kernel headers clash with
// <termios.h>: any line rate (not only the standard ones), the whole line
// state with both rates, and the driver's low-latency mode.
namespace platform {

// Sets input and output rate to a rate that has no termios constant.
bool SetTtyRate(int fd, uint32_t rate);
// Reads back the output rate the line runs at.
bool GetTtyRate(int fd, uint32_t& rate);

// Everything the line is set to, custom rates included: the plain termios
// calls cannot put back a custom rate.
struct SavedTty {
    static constexpr std::size_t kSize = 64;
    alignas(8) unsigned char raw[kSize] = {};
};
bool SaveTty(int fd, SavedTty& saved);
bool RestoreTty(int fd, const SavedTty& saved);

// Asks the driver to hand over received bytes at once instead of holding
// them for a few milliseconds. Best effort: false where there is no such mode.
bool RequestTtyLowLatency(int fd);

} // namespace platform
