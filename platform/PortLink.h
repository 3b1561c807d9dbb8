#pragma once

#include <string>

// Where a port leads on this machine. On Linux the port "\\.\COMn" is the
// link dosdevices/comN in the current directory; a technician links it to an
// adapter (/dev/ttyUSB0, /dev/serial/by-id/...), and this says which. On
// Windows the port is the system's own device: it leads to itself.
namespace platform {

struct PortLink {
    std::string path;     // "dosdevices/comN", relative to the current directory
    bool exists = false;  // something is at path: a link (even a broken one), a device, a file
    bool isLink = false;  // path is a symbolic link
    std::string target;   // the link's target as written, when path is a link
    std::string resolved; // the absolute path it finally leads to; empty when it leads nowhere
};

// Looks at dosdevices/comN for port number n (1 = COM1). Touches nothing.
PortLink QueryPortLink(unsigned number);

} // namespace platform
