/*
 * Classifies a failed open on POSIX systems. It records the path and the error, adds the link's
 * text when the path is a symbolic link, then picks the kind from errno. Only for ENOENT does it
 * look at the path again.
 */
#include "platform/OpenFailure.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string LinkText(const std::string& path) {
    char text[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), text, sizeof text);
    // readlink writes no terminator, so the returned length sets the string; a failure gives an
    // empty target.
    return n > 0 ? std::string(text, size_t(n)) : std::string();
}

OpenFailureKind KindOf(const std::string& path, int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return OpenFailureKind::NoPermission;
    case EBUSY:
    case EWOULDBLOCK:
        return OpenFailureKind::HeldElsewhere;
    case ENOTTY:
        return OpenFailureKind::NotSerialLine;
    case ENOENT: {
        // ENOENT alone cannot tell a missing name from a link to a device that is gone. lstat does
        // not follow links, so it still finds the link itself.
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            return OpenFailureKind::NoSuchPort;
        return OpenFailureKind::DeviceGone;
    }
    case ENXIO:
    case ENODEV:
    case EIO:
        return OpenFailureKind::DeviceGone;
    default:
        return OpenFailureKind::Other;
    }
}

} // namespace

OpenFailure ExplainOpenFailure(const std::string& path, int error) {
    OpenFailure f;
    f.path = path;
    f.error = error;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        f.target = LinkText(path);
    f.kind = KindOf(path, error);
    return f;
}

std::string SystemErrorText(int error) {
    return std::strerror(error);
}

} // namespace platform
