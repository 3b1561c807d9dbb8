#include "settings/StoreFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t FieldSize = 4;
constexpr std::size_t FieldCount = StoreFileSize / FieldSize;
constexpr mode_t DefaultMode = 0644;
constexpr mode_t WriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
// Links followed to the file itself before giving up (as the system does).
constexpr int MaxLinkHops = 40;

// The fields in file order.
int32_t* Field(TReceiveSettings& s, std::size_t i) {
    if (i == 0)
        return &s.PeriodIndex;
    if (i == 1)
        return &s.PortIndex;
    if (i == 2)
        return &s.ChannelCount;
    return &s.ChannelParam[i - 3];
}

int32_t FromLittleEndian(const unsigned char* b) {
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                   uint32_t(b[3]) << 24);
}

void ToLittleEndian(int32_t v, unsigned char* b) {
    const uint32_t u = uint32_t(v);
    for (std::size_t i = 0; i < FieldSize; ++i)
        b[i] = static_cast<unsigned char>(u >> (8 * i));
}

// Reads up to size bytes; returns the count read, or -1 on a read error.
ssize_t ReadAll(int fd, unsigned char* buf, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd, buf + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    return ssize_t(done);
}

bool WriteAll(int fd, const unsigned char* buf, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, buf + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

// The file a path names in the end: each symbolic link on the way is
// followed, its text taken from the link's own folder when relative. The
// file need not exist. A loop of links ends at a link, which then fails.
std::filesystem::path FileBehindLinks(std::filesystem::path path) {
    namespace fs = std::filesystem;
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error)))
            return path;
        const fs::path target = fs::read_symlink(path, error);
        if (error)
            return path;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

} // namespace

bool ReadStoreFile(const std::filesystem::path& path, TReceiveSettings& s) {
    // Only a regular file holds settings. Anything else (a pipe, a device,
    // a folder) could block the open or the read, or answer with bytes that
    // are no settings: it counts as unreadable. Looked at before opening and
    // again on what was opened, in case it changed in between.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    unsigned char bytes[StoreFileSize];
    const ssize_t got = ReadAll(fd, bytes, sizeof bytes);
    ::close(fd);
    if (got < 0)
        return false;
    // Each field takes what the file still holds: a field cut short takes
    // the bytes that are there into its low-order bytes, and the fields the
    // file does not reach keep their old values.
    for (std::size_t i = 0; i < FieldCount && i * FieldSize < std::size_t(got); ++i) {
        const std::size_t have = std::min(FieldSize, std::size_t(got) - i * FieldSize);
        unsigned char field[FieldSize];
        ToLittleEndian(*Field(s, i), field);
        std::copy(bytes + i * FieldSize, bytes + i * FieldSize + have, field);
        *Field(s, i) = FromLittleEndian(field);
    }
    return true;
}

void LoadSettings(const std::filesystem::path& path, TReceiveSettings& s) {
    TReceiveSettings read = s;
    if (ReadStoreFile(path, read))
        s = read;
    else
        SetDefaultSettings(s);
    ClampSettings(s);
}

bool WriteStoreFile(const std::filesystem::path& storePath, const TReceiveSettings& s) {
    // A store file that is a symbolic link (settings shared from elsewhere)
    // stays one: the file it points at is the one replaced.
    const std::filesystem::path path = FileBehindLinks(storePath);
    unsigned char bytes[StoreFileSize];
    TReceiveSettings copy = s;
    for (std::size_t i = 0; i < FieldCount; ++i)
        ToLittleEndian(*Field(copy, i), bytes + i * FieldSize);

    // A store file that was made read-only stays as it is, for every user.
    mode_t mode = DefaultMode;
    struct stat old {};
    if (::lstat(path.c_str(), &old) == 0) {
        if (!S_ISREG(old.st_mode) || (old.st_mode & WriteBits) == 0)
            return false;
        mode = old.st_mode & 07777;
    } else if (errno != ENOENT) {
        return false;
    }

    std::filesystem::path temp = path;
    temp += ".new";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, DefaultMode);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes, sizeof bytes) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}
