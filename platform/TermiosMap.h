#pragma once

#include "platform/SerialDevice.h"

#include <termios.h>

// How line settings become termios flags on a POSIX system.
namespace platform {

// Puts the line in raw mode and sets character format, flow control and the
// XON/XOFF characters from settings; leaves the rate alone.
void FillTermios(const LineSettings& settings, termios& t);

// True when the line kept what FillTermios asked for. Character size and
// parity are not compared: some lines force their own (a pseudo-terminal is
// always 8 bits without parity) and accept the request silently.
bool TermiosKept(const termios& wanted, const termios& actual);

// The termios rate constant (B38400...) for a rate that has one; false for
// any other rate, which needs the system's custom-rate call.
bool StandardSpeed(uint32_t rate, speed_t& speed);

} // namespace platform
