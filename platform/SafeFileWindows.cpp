// Windows backend of SafeFile: the new contents go to a file made afresh
// beside the old one, flushed, then put in its place by ReplaceFileW (which
// keeps the old file's attributes) or, for a first save, MoveFileExW.
#include "platform/SafeFile.h"

#include <windows.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

// A handle, closed when it goes.
class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool Open() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return h_; }
    bool Close() {
        if (!Open())
            return true;
        const bool ok = ::CloseHandle(h_) != 0;
        h_ = INVALID_HANDLE_VALUE;
        return ok;
    }

private:
    HANDLE h_;
};

// A plain file: no folder, no device, no reparse point (link) standing in.
bool IsPlainFile(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes &
            (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

} // namespace

long ReadSmallFile(const fs::path& path, unsigned char* bytes, std::size_t size) {
    const std::wstring name = path.wstring();
    const Handle file(::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // Only a file on the disk is read: a pipe or a device could hold up the
    // read.
    if (!file.Open() || ::GetFileType(file.Get()) != FILE_TYPE_DISK)
        return -1;
    std::size_t done = 0;
    while (done < size) {
        DWORD n = 0;
        if (!::ReadFile(file.Get(), bytes + done, DWORD(size - done), &n, nullptr))
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return long(done);
}

bool ReplaceSmallFile(const fs::path& path, const unsigned char* bytes, std::size_t size) {
    std::error_code ec;
    // Where path is a link, the file it leads to is replaced and the link
    // stays.
    fs::path target = path;
    if (fs::is_symlink(fs::symlink_status(path, ec)))
        target = fs::canonical(path, ec);
    if (ec)
        return false;
    const std::wstring name = target.wstring();
    const DWORD old = ::GetFileAttributesW(name.c_str());
    const bool replacing = old != INVALID_FILE_ATTRIBUTES;
    if (!replacing && ::GetLastError() != ERROR_FILE_NOT_FOUND)
        return false;
    // A read-only file, or anything but a plain file, stays as it is.
    if (replacing && (!IsPlainFile(old) || (old & FILE_ATTRIBUTE_READONLY)))
        return false;

    // Whatever holds the temporary name goes first (a link itself, never
    // what it leads to); the new file is then made afresh, exclusively.
    const std::wstring temp = name + fs::path(kReplacementSuffix).wstring();
    ::DeleteFileW(temp.c_str());
    Handle file(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.Open())
        return false;
    DWORD written = 0;
    bool ok = ::WriteFile(file.Get(), bytes, DWORD(size), &written, nullptr) &&
              written == DWORD(size) && ::FlushFileBuffers(file.Get());
    ok = file.Close() && ok;
    if (ok && replacing)
        ok = ::ReplaceFileW(name.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                            nullptr, nullptr) != 0;
    else if (ok)
        ok = ::MoveFileExW(temp.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
    if (!ok)
        ::DeleteFileW(temp.c_str());
    return ok;
}

} // namespace platform
