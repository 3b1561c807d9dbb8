#include "link/OpenFailureAdvice.h"

// The advice on Windows, where a port is the system's own COMn.
std::string OpenFailureAdvice(const platform::OpenFailure& f) {
    using Kind = platform::OpenFailureKind;
    switch (f.kind) {
    case Kind::NoSuchPort:
        return "The system has no such port: the Device Manager names the adapter's COM port "
               "under Ports (COM & LPT).";
    case Kind::DeviceGone:
        return "The adapter is unplugged.";
    case Kind::NoPermission:
    case Kind::HeldElsewhere:
        return "Another program holds the port.";
    default:
        return "";
    }
}
