/*
 * Inspects the file system through POSIX calls without opening any device: folder listings, links,
 * access rights, the current folder, and making folders and links. Each call reports failure
 * through its return value (false, an empty string, or a TAccess). MakeFolder and
 * PlaceSymbolicLink also fill in a reason, taken from strerror or written here.
 */
#include "platform/DeviceScan.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
constexpr const char* NewLinkSuffix = ".new";
} // namespace

bool CanScanDevices() {
    return true;
}

bool ListFolder(const std::string& dir, std::vector<std::string>& names) {
    names.clear();
    DIR* d = opendir(dir.c_str());
    if (!d)
        return false;
    // readdir returns entries in no set order, hence the sort below. A read error ends the loop
    // just as the end of the folder does.
    while (const dirent* entry = readdir(d)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return true;
}

bool ReadLinkText(const std::string& path, std::string& text) {
    char buffer[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
    // readlink adds no terminator, and a result that fills the whole buffer may have been cut
    // short, so that case also gives false.
    if (n < 0 || std::size_t(n) >= sizeof buffer)
        return false;
    text.assign(buffer, std::size_t(n));
    return true;
}

std::string FinalPath(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return {};
    std::string result = resolved;
    std::free(resolved);
    return result;
}

bool Exists(const std::string& path) {
    struct stat st;
    // lstat does not follow a link, so a link whose target is gone still counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

bool IsSymbolicLink(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

TAccess ReadWriteAccess(const std::string& path) {
    if (access(path.c_str(), R_OK | W_OK) == 0)
        return TAccess::Granted;
    // errno sorts the reasons: refused rights or a read-only file system give Denied, and a
    // missing part of the path gives Missing.
    switch (errno) {
    case EACCES:
    case EPERM:
    case EROFS:
        return TAccess::Denied;
    case ENOENT:
    case ENOTDIR:
        return TAccess::Missing;
    default:
        return TAccess::Unknown;
    }
}

std::string CurrentFolder() {
    char* dir = getcwd(nullptr, 0);
    if (!dir)
        return {};
    std::string result = dir;
    std::free(dir);
    return result;
}

bool MakeFolder(const std::string& path, std::string& reason) {
    if (mkdir(path.c_str(), 0777) == 0)
        return true;
    const int error = errno;
    struct stat st;
    // A folder already at the path counts as made; anything else there gives false with the reason
    // below.
    if (error == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return true;
    reason = error == EEXIST ? "something other than a folder is there" : std::strerror(error);
    return false;
}

bool PlaceSymbolicLink(const std::string& target, const std::string& linkPath,
                       std::string& reason) {
    if (Exists(linkPath) && !IsSymbolicLink(linkPath)) {
        reason = "it is not a link; left as it is";
        return false;
    }
    const std::string fresh = linkPath + NewLinkSuffix;
    // A leftover linkPath.new would make symlink fail, so it is removed first. The rename then
    // replaces any link at linkPath in one step.
    unlink(fresh.c_str());
    if (symlink(target.c_str(), fresh.c_str()) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (rename(fresh.c_str(), linkPath.c_str()) != 0) {
        reason = std::strerror(errno);
        unlink(fresh.c_str());
        return false;
    }
    return true;
}

} // namespace platform
