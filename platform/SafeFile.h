#pragma once

#include <cstddef>
#include <filesystem>

// Small whole files, such as the store file: a read that never waits on
// anything but a regular file, and a replacement that never leaves a file
// half written and never writes through a link planted in its way. Both
// work in a folder whose path is longer than the system takes in one call.
namespace platform {

// What a replacement is written to first, beside the file it replaces.
constexpr const char* kReplacementSuffix = ".new";

// Reads up to size bytes from the start of the regular file at path (or the
// regular file a link there leads to). Returns the count read, or -1 when
// path names no regular file or it cannot be opened or read: a pipe or a
// device is never opened, so it cannot hold up the caller.
long ReadSmallFile(const std::filesystem::path& path, unsigned char* bytes, std::size_t size);

// Replaces the file at path with the bytes: they go to a new file beside it
// (its name with kReplacementSuffix), are flushed to the disk, and only
// then is the new file renamed over the old one, so any failure leaves the
// old file as it was. Where path is a symbolic link, the file it leads to
// (through any further links) is the one replaced, and the links stay.
// - Whatever holds the temporary name (a file left by a crash, a planted
//   link) is removed first, never followed; a folder there makes it fail.
// - A new file gets the permissions the umask leaves of rw-rw-rw-; a
//   replaced file keeps its permission bits, but never setuid, setgid or
//   sticky.
// - A file without any write permission, or anything but a regular file, is
//   left as it is and the call fails.
bool ReplaceSmallFile(const std::filesystem::path& path, const unsigned char* bytes,
                      std::size_t size);

} // namespace platform
