#include "platform/PortLink.h"

namespace platform {

namespace {
constexpr char ComPortPrefix[] = "\\\\.\\COM";
} // namespace

// On Windows the port is the system's own device, reached by its name: no
// link stands between, and whether the port is there shows when it opens.
PortLink QueryPortLink(unsigned number) {
    PortLink link;
    link.path = ComPortPrefix + std::to_string(number);
    link.exists = true;
    link.resolved = link.path;
    return link;
}

} // namespace platform
