/*
 * A parsed COM name maps to its link, "\\.\COM3" to dosdevices/com3, and any other name is opened
 * as given.
 */
#include "platform/PortName.h"

namespace platform {

namespace {
constexpr char kComLinkPrefix[] = "dosdevices/com";
} // namespace

std::string ResolvePortName(const std::string& name) {
    unsigned n = 0;
    if (ParseComPortName(name, n))
        return kComLinkPrefix + std::to_string(n);
    return name;
}

} // namespace platform
