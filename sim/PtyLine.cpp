/*
 * Wraps the POSIX pseudo-terminal calls. Open creates and configures the pair, Publish links a
 * dosdevices name to the slave path, and Close tears both down. Close unpublishes first, while
 * slavePath_ still holds the path that Unpublish compares against.
 */
#include "sim/PtyLine.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {

constexpr size_t PtyNameSize = 128;

bool MakeRaw(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return false;
    cfmakeraw(&t);
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

} // namespace

bool PtyLine::Open() {
    // Reopening releases any previous pair and link first, so each Open yields a fresh slave path.
    Close();
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0)
        return false;
    char name[PtyNameSize] = {};
    // Any failing step closes what was opened so far, leaving master_ and keepSlave_ at -1.
    if (grantpt(master_) != 0 || unlockpt(master_) != 0 ||
        ptsname_r(master_, name, sizeof name) != 0) {
        Close();
        return false;
    }
    slavePath_ = name;
    keepSlave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Raw on both sides: no echo by the line discipline, no line editing,
    // all 256 byte values pass unchanged.
    if (keepSlave_ < 0 || !MakeRaw(keepSlave_) || !MakeRaw(master_)) {
        Close();
        return false;
    }
    const int flags = fcntl(master_, F_GETFL);
    // Only the master is non-blocking, so reads on the simulator side return at once when no bytes
    // are waiting.
    if (flags < 0 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) {
        Close();
        return false;
    }
    return true;
}

void PtyLine::Close() {
    Unpublish();
    if (master_ >= 0)
        ::close(master_);
    if (keepSlave_ >= 0)
        ::close(keepSlave_);
    master_ = keepSlave_ = -1;
    slavePath_.clear();
}

bool PtyLine::Publish(const std::string& folder, int comNumber) {
    if (!IsOpen())
        return false;
    Unpublish();
    const std::string dir = (folder.empty() ? std::string(".") : folder) + "/dosdevices";
    // An existing folder is fine; any other mkdir failure aborts.
    if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST)
        return false;
    const std::string link = dir + "/com" + std::to_string(comNumber);
    struct stat st {};
    if (::lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode))
            return false;
        ::unlink(link.c_str());
    }
    // Created under a temporary name and renamed, so a reader never sees a
    // half-made link.
    const std::string temp = link + ".tmp" + std::to_string(::getpid());
    ::unlink(temp.c_str());
    // The temporary name carries the process id, so simulators sharing a folder do not clash over
    // it.
    if (::symlink(slavePath_.c_str(), temp.c_str()) != 0)
        return false;
    if (::rename(temp.c_str(), link.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    linkPath_ = link;
    return true;
}

void PtyLine::Unpublish() {
    if (linkPath_.empty())
        return;
    char target[PATH_MAX] = {};
    // readlink does not terminate the text, so its length n bounds the comparison. The link is
    // removed only if it still points at this slave, which leaves a link that another line has
    // since taken over.
    const ssize_t n = ::readlink(linkPath_.c_str(), target, sizeof target - 1);
    if (n > 0 && slavePath_ == std::string(target, size_t(n)))
        ::unlink(linkPath_.c_str());
    linkPath_.clear();
}

} // namespace sim
