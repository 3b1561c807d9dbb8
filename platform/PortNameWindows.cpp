#include "platform/PortName.h"

namespace platform {

// On Windows "\\.\COMn" is the port's own device name: every name is opened
// as it is.
std::string ResolvePortName(const std::string& name) {
    return name;
}

} // namespace platform
