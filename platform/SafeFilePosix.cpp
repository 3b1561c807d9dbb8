#include "platform/SafeFile.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace {

namespace fs = std::filesystem;

constexpr mode_t kNewFileMode = 0666; // the umask takes its share
constexpr mode_t kPermissionBits = 0777;
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// Links followed to the file itself before giving up (as the system does).
constexpr int kMaxLinkHops = 40;

// A descriptor, closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Close(); }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            Close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }

    bool Open() const { return fd_ >= 0; }
    int Get() const { return fd_; }
    // True when the descriptor closed without an error (a late write error
    // shows here).
    bool Close() { return fd_ < 0 || ::close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_;
};

// A file named inside an open folder. Every call on it goes through the
// folder's descriptor, so the length of the folder's path never matters.
struct Place {
    Descriptor folder;
    std::string name;
};

// Opens the folder path names, relative ones from the folder base. A path
// too long for one call is opened a component at a time.
Descriptor OpenFolder(int base, const fs::path& path) {
    const fs::path folder = path.empty() ? fs::path(".") : path;
    Descriptor whole(::openat(base, folder.c_str(), kFolderFlags));
    if (whole.Open() || errno != ENAMETOOLONG)
        return whole;
    Descriptor at(::openat(base, folder.is_absolute() ? "/" : ".", kFolderFlags));
    for (const fs::path& part : folder.relative_path()) {
        if (!at.Open())
            break;
        if (!part.empty())
            at = Descriptor(::openat(at.Get(), part.c_str(), kFolderFlags));
    }
    return at;
}

Place PlaceOf(int base, const fs::path& path) {
    Place place;
    place.name = path.filename().string();
    if (!place.name.empty())
        place.folder = OpenFolder(base, path.parent_path());
    return place;
}

// The text of the link at place, empty when it cannot be read.
std::string LinkText(const Place& place) {
    std::vector<char> text(PATH_MAX);
    const ssize_t n =
        ::readlinkat(place.folder.Get(), place.name.c_str(), text.data(), text.size());
    return n > 0 && std::size_t(n) < text.size() ? std::string(text.data(), std::size_t(n))
                                                 : std::string();
}

// The file a path names in the end: each symbolic link on the way is
// followed, its text taken from the link's own folder when relative. The
// file need not exist. No folder when a link cannot be read or the links
// go round in a loop.
Place FileBehindLinks(const fs::path& path) {
    Place place = PlaceOf(AT_FDCWD, path);
    for (int hop = 0; place.folder.Open(); ++hop) {
        struct stat st {};
        if (::fstatat(place.folder.Get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISLNK(st.st_mode))
            return place;
        const std::string text = LinkText(place);
        if (text.empty() || hop == kMaxLinkHops)
            return Place();
        Place next = PlaceOf(place.folder.Get(), text);
        place = std::move(next);
    }
    return place;
}

// Reads up to size bytes; the count read, or -1 on a read error.
long ReadAll(int fd, unsigned char* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    return long(done);
}

bool WriteAll(int fd, const unsigned char* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

} // namespace

long ReadSmallFile(const fs::path& path, unsigned char* bytes, std::size_t size) {
    const Place place = PlaceOf(AT_FDCWD, path);
    if (!place.folder.Open())
        return -1;
    // Only a regular file is opened: a pipe or a device could hold up the
    // open or the read. Looked at before opening and again on what was
    // opened, in case it changed in between.
    struct stat st {};
    if (::fstatat(place.folder.Get(), place.name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode))
        return -1;
    const Descriptor file(::openat(place.folder.Get(), place.name.c_str(),
                                   O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!file.Open() || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return ReadAll(file.Get(), bytes, size);
}

bool ReplaceSmallFile(const fs::path& path, const unsigned char* bytes, std::size_t size) {
    const Place place = FileBehindLinks(path);
    if (!place.folder.Open())
        return false;
    const int folder = place.folder.Get();

    // A file made read-only stays as it is, for every user (root included).
    struct stat old {};
    const bool replacing = ::fstatat(folder, place.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!replacing && errno != ENOENT)
        return false;
    if (replacing && (!S_ISREG(old.st_mode) || (old.st_mode & kWriteBits) == 0))
        return false;

    // Whatever holds the temporary name goes first: unlink removes a link
    // itself, never the file it leads to. The new file is then made afresh,
    // and the open fails rather than follow anything put there meanwhile.
    const std::string temp = place.name + kReplacementSuffix;
    ::unlinkat(folder, temp.c_str(), 0);
    Descriptor file(::openat(folder, temp.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode));
    if (!file.Open())
        return false;
    bool ok = (!replacing || ::fchmod(file.Get(), old.st_mode & kPermissionBits) == 0) &&
              WriteAll(file.Get(), bytes, size) && ::fsync(file.Get()) == 0;
    ok = file.Close() && ok;
    ok = ok && ::renameat(folder, temp.c_str(), folder, place.name.c_str()) == 0;
    if (!ok) {
        ::unlinkat(folder, temp.c_str(), 0);
        return false;
    }
    // The rename itself on the disk; a file system that cannot flush a
    // folder has the file safe all the same.
    ::fsync(folder);
    return true;
}

} // namespace platform
