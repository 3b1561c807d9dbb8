/*
 * Makes the working folder level by level and enters it, and finds the user's data folder from
 * environment variables.
 */
#include "platform/WorkFolder.h"

#include "platform/DeviceScan.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace platform {

namespace {
constexpr const char* DataHomeVariable = "XDG_DATA_HOME";
constexpr const char* HomeVariable = "HOME";
constexpr const char* DataHomeBelowHome = "/.local/share";
} // namespace

bool EnterFolder(const std::string& dir, std::string& failedAt, std::string& reason) {
    // Empty path: failedAt is empty and the reason is ENOENT's text.
    if (dir.empty()) {
        failedAt = dir;
        reason = std::strerror(ENOENT);
        return false;
    }
    // Each folder on the way, from the top down, as mkdir -p does.
    for (std::size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        const std::string part = dir.substr(0, slash);
        // Prefixes ending in '/' come from doubled or trailing slashes and are skipped: "a//b"
        // gives "a", skips "a/", then makes "a//b".
        if (!part.empty() && part.back() != '/' && !MakeFolder(part, reason)) {
            failedAt = part;
            return false;
        }
        if (slash == std::string::npos)
            break;
    }
    // Entered only after every level was made; failedAt is then the whole path.
    if (chdir(dir.c_str()) != 0) {
        failedAt = dir;
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

bool UserDataHome(std::string& dir) {
    const char* dataHome = std::getenv(DataHomeVariable);
    // A relative XDG_DATA_HOME is ignored and HOME is used instead.
    if (dataHome && dataHome[0] == '/') {
        dir = dataHome;
        return true;
    }
    const char* home = std::getenv(HomeVariable);
    // An empty HOME counts as unset.
    if (!home || !home[0])
        return false;
    dir = std::string(home) + DataHomeBelowHome;
    return true;
}

} // namespace platform
