#pragma once

#include "settings/ReceiveSettings.h"

#include <cstddef>
#include <filesystem>

// The store file: 18 little-endian signed 32-bit integers, no header.
// PeriodIndex, PortIndex, ChannelCount, then the 15 ChannelParam entries.
constexpr const char* StoreFileName = "qb_store";
constexpr std::size_t StoreFileSize = 72;

// Reads the file into s. A short file fills as many fields as it holds and
// leaves the others as they were. Returns false, leaving s untouched, when
// the file cannot be opened or read, or is no regular file (nor a link to
// one): a pipe or a device named like the store file never blocks the start.
bool ReadStoreFile(const std::filesystem::path& path, TReceiveSettings& s);

// What the program does at start: s starts from its current contents and is
// filled from the file, or set to the defaults when the file cannot be
// opened; then every field out of range takes its default.
void LoadSettings(const std::filesystem::path& path, TReceiveSettings& s);

// Writes s to qb_store.new beside path and renames it over path only when
// all 72 bytes were written and flushed, so the old file survives any
// failure. When path is a symbolic link, the file it points at (through any
// further links) is the one replaced, and the link stays. A link planted as
// qb_store.new is removed, never written through; a new file's permissions
// follow the umask; a read-only file is left as it is
// (platform::ReplaceSmallFile).
bool WriteStoreFile(const std::filesystem::path& path, const TReceiveSettings& s);
