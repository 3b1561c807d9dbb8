// libFuzzer target: the store file reader on any file contents.
//
// The input is the file. Reading it must fill exactly the fields the file
// reaches (little-endian, a field cut short takes the bytes that are there)
// and leave the others alone; loading it must leave every field in range,
// keep every field that was in range, and survive a write and a read back.
#include "settings/ReceiveSettings.h"
#include "settings/StoreFile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr size_t FieldCount = StoreFileSize / 4;
constexpr size_t LongestFile = 2 * StoreFileSize; // longer files read the same
constexpr int32_t ParameterRows = 50;

void Check(bool ok) {
    if (!ok)
        std::abort();
}

// A folder of our own in memory where there is one: every input is written
// to disk, and the round trip flushes it.
const fs::path& Folder() {
    static const fs::path folder = [] {
        const fs::path base =
            fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string name = (base / "qb_fuzz_store.XXXXXX").string();
        if (!::mkdtemp(name.data()))
            std::abort();
        std::atexit([] { fs::remove_all(Folder()); });
        return fs::path(name);
    }();
    return folder;
}

bool WriteFile(const fs::path& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

using FieldArray = std::array<int32_t, FieldCount>;
static_assert(sizeof(TReceiveSettings) == sizeof(FieldArray), "the record is the file");

FieldArray Fields(const TReceiveSettings& s) {
    FieldArray f;
    std::memcpy(f.data(), &s, sizeof f);
    return f;
}

// A record whose every field differs from anything a short file can leave.
TReceiveSettings Marked() {
    FieldArray f;
    for (size_t i = 0; i < FieldCount; ++i)
        f[i] = int32_t(0x5A5A0000u + uint32_t(i));
    TReceiveSettings s;
    std::memcpy(&s, f.data(), sizeof s);
    return s;
}

bool InRange(int32_t v, int32_t lo, int32_t hi) {
    return v >= lo && v <= hi;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > LongestFile)
        size = LongestFile;
    const fs::path path = Folder() / "qb_store";
    if (!WriteFile(path, data, size))
        return 0;

    // Read: the bytes the file holds, over what was there.
    const TReceiveSettings before = Marked();
    TReceiveSettings read = before;
    Check(ReadStoreFile(path, read));
    const FieldArray old = Fields(before);
    const FieldArray got = Fields(read);
    for (size_t i = 0; i < FieldCount; ++i) {
        uint8_t expected[4];
        for (size_t b = 0; b < 4; ++b) {
            const size_t at = i * 4 + b;
            expected[b] = at < size ? data[at] : uint8_t(uint32_t(old[i]) >> (8 * b));
        }
        const uint32_t want = uint32_t(expected[0]) | uint32_t(expected[1]) << 8 |
                              uint32_t(expected[2]) << 16 | uint32_t(expected[3]) << 24;
        Check(uint32_t(got[i]) == want);
    }

    // Load: everything in range; what was in range stays as the file says.
    TReceiveSettings loaded = before;
    LoadSettings(path, loaded);
    Check(InRange(loaded.PeriodIndex, 0, PeriodCount - 1));
    Check(InRange(loaded.PortIndex, 0, PortCount - 1));
    Check(InRange(loaded.ChannelCount, 0, MaxChannels));
    for (int k = 0; k < MaxChannels; ++k)
        Check(InRange(loaded.ChannelParam[k], 0, ParameterRows - 1));
    const FieldArray kept = Fields(loaded);
    for (size_t i = 0; i < FieldCount; ++i) {
        const int32_t was = got[i];
        const int32_t hi = i == 0   ? PeriodCount - 1
                           : i == 1 ? PortCount - 1
                           : i == 2 ? MaxChannels
                                    : ParameterRows - 1;
        if (InRange(was, 0, hi))
            Check(kept[i] == was);
    }

    // What was loaded survives a write and a read back unchanged.
    const fs::path copy = Folder() / "qb_store.copy";
    Check(WriteStoreFile(copy, loaded));
    TReceiveSettings back = before;
    Check(ReadStoreFile(copy, back));
    Check(std::memcmp(&back, &loaded, sizeof back) == 0);
    return 0;
}
