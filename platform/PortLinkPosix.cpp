#include "platform/PortLink.h"

#include "platform/PortName.h"

#include <filesystem>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

namespace {
constexpr char ComPortPrefix[] = "\\\\.\\COM";
} // namespace

PortLink QueryPortLink(unsigned number) {
    PortLink link;
    link.path = ResolvePortName(ComPortPrefix + std::to_string(number));

    std::error_code ec;
    const fs::file_status status = fs::symlink_status(link.path, ec);
    if (ec || !fs::exists(status))
        return link;
    link.exists = true;
    link.isLink = fs::is_symlink(status);
    if (link.isLink) {
        const fs::path target = fs::read_symlink(link.path, ec);
        if (!ec)
            link.target = target.string();
    }
    // A chain of links or a relative target is followed to the end; a
    // broken link leads nowhere.
    const fs::path resolved = fs::canonical(link.path, ec);
    if (!ec)
        link.resolved = resolved.string();
    return link;
}

} // namespace platform
