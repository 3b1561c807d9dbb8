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

} // namespace

bool ReadStoreFile(const std::filesystem::path& path, TReceiveSettings& s) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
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

bool WriteStoreFile(const std::filesystem::path& path, const TReceiveSettings& s) {
    unsigned char bytes[StoreFileSize];
    TReceiveSettings copy = s;
    for (std::size_t i = 0; i < FieldCount; ++i)
        ToLittleEndian(*Field(copy, i), bytes + i * FieldSize);

    // A store file that was made read-only stays as it is, for every user.
    mode_t mode = DefaultMode;
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0) {
        if (!S_ISREG(old.st_mode) || (old.st_mode & WriteBits) == 0)
            return false;
        mode = old.st_mode & 07777;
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
