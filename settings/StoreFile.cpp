#include "settings/StoreFile.h"

#include "platform/SafeFile.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::size_t FieldSize = 4;
constexpr std::size_t FieldCount = StoreFileSize / FieldSize;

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

} // namespace

bool ReadStoreFile(const std::filesystem::path& path, TReceiveSettings& s) {
    // Only a regular file holds settings; anything else counts as unreadable.
    unsigned char bytes[StoreFileSize];
    const long got = platform::ReadSmallFile(path, bytes, sizeof bytes);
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
    return platform::ReplaceSmallFile(path, bytes, sizeof bytes);
}
