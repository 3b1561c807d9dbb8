#include "platform/PortLink.h"

namespace platform {

namespace {
constexpr char kComPortPrefix[] = "\\\\.\\COM";
} // namespace

// On Windows the port is the system's own device, reached by its name: no
// link stands between, and whether the port is there shows when it opens.
TPortLink QueryPortLink(unsigned number) {
    TPortLink link;
    link.path = kComPortPrefix + std::to_string(number);
    link.exists = true;
    link.resolved = link.path;
    return link;
}

} // namespace platform
