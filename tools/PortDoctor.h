#pragma once

#include "platform/DeviceScan.h"
#include "platform/PortLink.h"

#include <string>
#include <vector>

// What stands between this machine's serial adapters and the program: for
// every adapter the device, driver, access, the programs holding it and the
// FTDI latency timer; whether a modem manager runs; and where the folder's
// dosdevices/comN links lead. Looks only: nothing is opened or written.

// A running program, by its process number and name.
struct TProgram {
    std::string Pid;
    std::string Name;
};

struct TAdapterRow {
    std::string Name;   // the /dev/serial/by-id name, or the device when it has none
    std::string Device; // the device it finally leads to; empty when it leads nowhere
    std::string Kernel; // the device's kernel name (ttyUSB0)
    std::string Driver; // empty when unknown
    platform::TAccess Access = platform::TAccess::Unknown;
    std::vector<TProgram> Holders; // programs that have the device open
    int LatencyMs = NoLatencyTimer;
    std::vector<int> Ports; // COM numbers whose dosdevices link leads here

    static constexpr int NoLatencyTimer = -1;
};

struct TComLinkRow {
    int Number = 0; // 1 = COM1
    platform::PortLink Link;
};

struct TPortReport {
    std::string Folder; // the current folder, whose dosdevices/ is shown
    std::vector<TAdapterRow> Adapters;
    bool AllProgramsSeen = true; // false: some programs' open files could not be looked at
    std::vector<TProgram> ModemManagers;
    std::vector<TComLinkRow> ComLinks; // COM1 to COM6
};

// The roots of /dev, /dev/serial/by-id, /sys and /proc; each can be moved by
// an environment variable (QUENBOR_DEV_ROOT, QUENBOR_BY_ID_ROOT,
// QUENBOR_SYS_ROOT, QUENBOR_PROC_ROOT), so a test looks at a fake tree.
platform::TScanRoots ScanRootsFromEnvironment();

// Adapters are the by-id links, then the ttyUSB* and ttyACM* devices that
// none of them leads to. /dev/ttyS* is never one of them.
TPortReport ExaminePorts(const platform::TScanRoots& roots);

// The last part of a device's path: its kernel name (ttyUSB0).
std::string KernelNameOf(const std::string& device);

// True for a name of the machine's built-in serial ports (ttyS0, ttyS1...).
bool IsBuiltInPortName(const std::string& kernelName);

// The file holding an FTDI adapter's latency timer.
std::string LatencyTimerPath(const platform::TScanRoots& roots, const std::string& kernelName);
