#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// A file that a recording appends whole lines to, and the folder it lives
// in. Every call reports failure by its result and keeps the system's error
// code for the message; nothing here throws.
namespace platform {

class TRecordFile {
public:
    virtual ~TRecordFile() = default;

    // Appends all of data. A write that fails part way leaves the file
    // ending after the last whole line it got, where the file can be cut.
    virtual bool Write(const char* data, std::size_t size) = 0;
    // Puts what was written on the disk. Something that cannot be synced
    // (a pipe, a terminal) counts as synced.
    virtual bool Sync() = 0;
    // The file's name still leads to this file: it was not removed or
    // replaced. Always true for a file without a name of its own.
    virtual bool StillThere() = 0;
    // Lets the file go; false when the system reported a late failure.
    virtual bool Close() = 0;

    virtual int LastError() const = 0;
    virtual const std::string& Name() const = 0;
};

// Creates path as a new file; an existing file is never overwritten (the
// error is then EEXIST). Null on failure, with the system's error code.
std::unique_ptr<TRecordFile> CreateRecordFile(const std::string& path, int& error);

// Writes to the descriptor under an open stream (standard output, or a file
// the caller opened) past the stream's own buffer; the stream stays the
// caller's to close. name is what messages call it.
std::unique_ptr<TRecordFile> RecordFileOnStream(std::FILE* stream, const std::string& name);

// Creates the folder when it is not there yet (one level).
bool MakeRecordFolder(const std::string& path, int& error);

// The system's text for an error code ("No space left on device").
std::string RecordErrorText(int error);

// How many of the first `written` bytes of data end with the last whole
// line among them (0 when none ends there).
std::size_t WholeLineBytes(const char* data, std::size_t written);

} // namespace platform
