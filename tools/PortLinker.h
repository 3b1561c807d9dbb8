#pragma once

#include "platform/DeviceScan.h"

#include <string>

// quenbor-cli ports link COMn DEVICE: makes dosdevices/comN in the current
// folder lead to the device, by its /dev/serial/by-id name when it has one
// (the same whichever USB socket the adapter is in). Writes nothing but
// dosdevices/ and its link; never opens the device.
enum class TLinkResult {
    Linked,
    NoDevice,    // DEVICE leads nowhere
    BuiltIn,     // DEVICE is a built-in port (/dev/ttyS*): refused
    CannotWrite, // dosdevices/ or the link could not be made
};

struct TComLinkMade {
    std::string LinkPath; // dosdevices/comN
    std::string Target;   // what the link says
    std::string Device;   // where it finally leads
    std::string Reason;   // for CannotWrite: the system's reason
};

// DEVICE is a path, or a bare name under the device root (ttyUSB0).
TLinkResult LinkComPort(const platform::TScanRoots& roots, int comNumber, const std::string& device,
                        TComLinkMade& made);
