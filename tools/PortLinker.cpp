/*
 * Turns the DEVICE argument into a full path, follows it to the device it finally leads to,
 * refuses built-in ports, and only then writes dosdevices/comN in the current folder. The link
 * names the /dev/serial/by-id path of the same device when one exists, and otherwise the path as
 * given.
 */
#include "tools/PortLinker.h"

#include "tools/PortDoctor.h"

#include <vector>

namespace {

constexpr const char* LinkFolder = "dosdevices";
constexpr const char* LinkPrefix = "/com";

// True only when path lies strictly inside dir: "/a/b/x" is below "/a/b", but "/a/b", "/a/b/" and
// "/a/bc" are not.
bool IsBelow(const std::string& path, const std::string& dir) {
    return path.size() > dir.size() + 1 && path.compare(0, dir.size(), dir) == 0 &&
           path[dir.size()] == '/';
}

// The by-id name leading to device, if there is one.
std::string ByIdNameOf(const platform::TScanRoots& roots, const std::string& device) {
    std::vector<std::string> names;
    platform::ListFolder(roots.SerialById, names);
    // The first listed by-id entry whose final path equals device wins.
    for (const std::string& name : names) {
        const std::string path = roots.SerialById + "/" + name;
        if (platform::FinalPath(path) == device)
            return path;
    }
    return {};
}

} // namespace

TLinkResult LinkComPort(const platform::TScanRoots& roots, int comNumber, const std::string& device,
                        TComLinkMade& made) {
    // A name without a slash, such as ttyUSB0, is taken under the device root; anything with a
    // slash is kept and, if relative, anchored at the current folder.
    std::string path = device.find('/') == std::string::npos ? roots.Dev + "/" + device : device;
    if (path[0] != '/')
        path = platform::CurrentFolder() + "/" + path;
    made.Device = platform::FinalPath(path);
    if (made.Device.empty())
        return TLinkResult::NoDevice;
    if (IsBuiltInPortName(KernelNameOf(made.Device)))
        return TLinkResult::BuiltIn;

    made.Target = path;
    // A path already under the by-id root is kept as the target; otherwise a by-id name is looked
    // for.
    if (!IsBelow(path, roots.SerialById)) {
        const std::string byId = ByIdNameOf(roots, made.Device);
        if (!byId.empty())
            made.Target = byId;
    }
    made.LinkPath = std::string(LinkFolder) + LinkPrefix + std::to_string(comNumber);
    if (!platform::MakeFolder(LinkFolder, made.Reason) ||
        !platform::PlaceSymbolicLink(made.Target, made.LinkPath, made.Reason))
        return TLinkResult::CannotWrite;
    return TLinkResult::Linked;
}
