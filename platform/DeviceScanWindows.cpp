// Windows backend of DeviceScan: the serial ports are no files to scan, so
// the port doctor is not offered; the file helpers work on the file system
// as on any other.
#include "platform/DeviceScan.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

// The ports are not files here, so scanning is declined. The helpers below still work through
// std::filesystem and report errors through error codes instead of exceptions.
bool CanScanDevices() {
    return false;
}

bool ListFolder(const std::string& dir, std::vector<std::string>& names) {
    names.clear();
    std::error_code ec;
    // directory_iterator skips "." and ".." by itself. An error at the start or while stepping
    // ends the loop and makes the result false.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return !ec;
}

bool ReadLinkText(const std::string& path, std::string& text) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(path, ec);
    if (ec)
        return false;
    text = target.string();
    return true;
}

std::string FinalPath(const std::string& path) {
    std::error_code ec;
    const fs::path resolved = fs::canonical(path, ec);
    return ec ? std::string() : resolved.string();
}

bool Exists(const std::string& path) {
    std::error_code ec;
    // symlink_status does not follow a link, so a broken link counts as existing, while a missing
    // path gives false.
    return fs::exists(fs::symlink_status(path, ec));
}

bool IsSymbolicLink(const std::string& path) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(path, ec));
}

TAccess ReadWriteAccess(const std::string& path) {
    // No rights check is made: an existing path gives Unknown, never Granted or Denied.
    return Exists(path) ? TAccess::Unknown : TAccess::Missing;
}

std::string CurrentFolder() {
    std::error_code ec;
    const fs::path dir = fs::current_path(ec);
    return ec ? std::string() : dir.string();
}

bool MakeFolder(const std::string& path, std::string& reason) {
    std::error_code ec;
    // create_directory returns false without an error when something is already there. That counts
    // as success only if it is a folder, so a file at the path gets the fixed reason below.
    if (fs::create_directory(path, ec) || (!ec && fs::is_directory(path, ec)))
        return true;
    reason = ec ? ec.message() : "something other than a folder is there";
    return false;
}

bool PlaceSymbolicLink(const std::string&, const std::string&, std::string& reason) {
    reason = "ports are named by the system here, not by links";
    return false;
}

} // namespace platform
