#pragma once

#include <cstdint>

// Linux-only tty calls kept apart because their kernel headers clash with
// <termios.h>: any line rate (not only the standard ones) and the driver's
// low-latency mode.
namespace platform {

// Sets input and output rate to rate bits per second.
bool SetTtyRate(int fd, uint32_t rate);
// Reads back the output rate the line runs at.
bool GetTtyRate(int fd, uint32_t& rate);
// Asks the driver to hand over received bytes at once instead of holding
// them for a few milliseconds. Best effort: false where there is no such mode.
bool RequestTtyLowLatency(int fd);

} // namespace platform
