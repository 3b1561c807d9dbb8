#pragma once

#include <string>

// Port names: the program names a port "\\.\COMn". On Linux such a name
// means the link dosdevices/comN in the current directory; on Windows it is
// the port's own device name. Any other name is a path to the device.
namespace platform {

// True when name has the form "\\.\COMn" (n a positive decimal number
// without leading zeros); number receives n.
bool ParseComPortName(const std::string& name, unsigned& number);

// The path to open for a port name.
std::string ResolvePortName(const std::string& name);

} // namespace platform
