#pragma once

#include <string>
#include <vector>

// Looking at the machine's serial devices without opening any: folder
// listings, links, access rights and small text files of /dev, /sys and
// /proc. Every root can be moved, so tests look at a fake tree instead.
namespace platform {

struct TScanRoots {
    std::string Dev = "/dev";                     // ttyUSB*, ttyACM*
    std::string SerialById = "/dev/serial/by-id"; // stable names of USB adapters
    std::string Sys = "/sys";                     // drivers, FTDI latency timers
    std::string Proc = "/proc";                   // running programs and their open files
};

// The names in a folder, sorted, without "." and "..". False when the
// folder cannot be listed (missing, or not readable by this user).
// True where the system's serial adapters are files under the roots
// (Linux); false where they are not (Windows), so there is nothing to scan.
bool CanScanDevices();

bool ListFolder(const std::string& dir, std::vector<std::string>& names);

// The text of the symbolic link at path. False when path is no link.
bool ReadLinkText(const std::string& path, std::string& text);

// The absolute path that path finally leads to, every link followed; empty
// when it leads nowhere.
std::string FinalPath(const std::string& path);

// True when something is at path, a broken link included.
bool Exists(const std::string& path);
bool IsSymbolicLink(const std::string& path);

// Whether this user may read and write the file at path (access(2) with
// R_OK|W_OK: the real user's rights, nothing opened).
enum class TAccess { Granted, Denied, Missing, Unknown };
TAccess ReadWriteAccess(const std::string& path);

// The first line of a small text file (sysfs attributes, /proc/PID/comm),
// without its line end. False when it cannot be read.
bool ReadFirstLine(const std::string& path, std::string& line);

// The current folder, as an absolute path.
std::string CurrentFolder();

// Makes the folder at path unless a folder is there already.
bool MakeFolder(const std::string& path, std::string& reason);

// Puts a symbolic link to target at linkPath, replacing a link that is there
// in one step (a new link beside it, renamed over it). Anything but a link
// at linkPath is left alone and gives false.
bool PlaceSymbolicLink(const std::string& target, const std::string& linkPath, std::string& reason);

} // namespace platform
