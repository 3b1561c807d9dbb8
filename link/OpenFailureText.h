#pragma once

#include "platform/OpenFailure.h"

#include <string>

// The details shown under "Port COM%d does not exist or, is already used.":
// what was opened and where it leads, the system's reason, and what to do,
// e.g. "dosdevices/com1 → /dev/ttyUSB0: Permission denied. Add your user to
// the dialout group and log in again." (UTF-8).
std::string OpenFailureDetails(const platform::OpenFailure& failure);
