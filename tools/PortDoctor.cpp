/*
 * Builds the serial port report on Linux. Adapters come first from the serial by-id links, then
 * from /dev names ttyUSBn and ttyACMn whose device is not listed yet. Each row gets its kernel
 * name, driver, read-write access and latency timer. FindHolders then reads every process's open
 * descriptors to list who holds each device and whether ModemManager runs. Last, each
 * COM1..PortCount link is resolved and its number is added to the adapter it leads to. Every root
 * of the scan can be moved through environment variables.
 */
#include "tools/PortDoctor.h"

#include "settings/ReceiveSettings.h"

#include <cctype>
#include <cstdlib>
#include <map>

namespace {

// A variable that is set and not empty replaces that root of the scan, and an empty one counts as
// unset.
constexpr const char* DevRootVariable = "QUENBOR_DEV_ROOT";
constexpr const char* ByIdRootVariable = "QUENBOR_BY_ID_ROOT";
constexpr const char* SysRootVariable = "QUENBOR_SYS_ROOT";
constexpr const char* ProcRootVariable = "QUENBOR_PROC_ROOT";
// The by-id default hangs below the dev root, so moving only the dev root moves it as well.
constexpr const char* ByIdBelowDev = "/serial/by-id";

// USB serial adapters: FTDI and other converters, and modems' CDC ACM.
const char* const AdapterPrefixes[] = {"ttyUSB", "ttyACM"};
constexpr const char* BuiltInPrefix = "ttyS";
constexpr const char* ModemManagerName = "ModemManager";

bool StartsWith(const std::string& text, const char* prefix) {
    // rfind from position 0 matches only at the start.
    return text.rfind(prefix, 0) == 0;
}

bool AllDigits(const std::string& text, std::size_t from = 0) {
    // Text with nothing after from is not a number, so "ttyUSB" alone is rejected.
    if (text.size() <= from)
        return false;
    for (std::size_t i = from; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

bool IsAdapterName(const std::string& name) {
    // "ttyUSB0" and "ttyACM12" match; "ttyUSB" and "ttyUSB0a" do not.
    for (const char* prefix : AdapterPrefixes)
        if (StartsWith(name, prefix) && AllDigits(name, std::char_traits<char>::length(prefix)))
            return true;
    return false;
}

std::string Variable(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value && value[0] ? value : fallback;
}

// The driver's name is the last part of the sysfs link device/driver.
std::string DriverOf(const platform::TScanRoots& roots, const std::string& kernel) {
    std::string text;
    if (!platform::ReadLinkText(roots.Sys + "/class/tty/" + kernel + "/device/driver", text))
        return {};
    return KernelNameOf(text);
}

int LatencyOf(const platform::TScanRoots& roots, const std::string& kernel) {
    std::string line;
    // A missing file or a line that is not all digits gives NoLatencyTimer. Only devices under
    // usb-serial have this file.
    if (!platform::ReadFirstLine(LatencyTimerPath(roots, kernel), line) || !AllDigits(line))
        return TAdapterRow::NoLatencyTimer;
    return std::atoi(line.c_str());
}

TAdapterRow Row(const platform::TScanRoots& roots, const std::string& name,
                const std::string& device) {
    TAdapterRow row;
    row.Name = name;
    row.Device = device;
    // A link whose final path could not be resolved keeps only its name, and the holder search and
    // COM matching skip it.
    if (device.empty())
        return row;
    row.Kernel = KernelNameOf(device);
    row.Driver = DriverOf(roots, row.Kernel);
    row.Access = platform::ReadWriteAccess(device);
    row.LatencyMs = LatencyOf(roots, row.Kernel);
    return row;
}

// Every program's open files: /proc/PID/fd/N are links to what is open.
void FindHolders(const platform::TScanRoots& roots, TPortReport& report) {
    // The pointers point into report.Adapters, which is not resized while they are used.
    std::map<std::string, TAdapterRow*> byDevice;
    for (TAdapterRow& row : report.Adapters)
        if (!row.Device.empty())
            byDevice[row.Device] = &row;
    std::vector<std::string> pids;
    platform::ListFolder(roots.Proc, pids);
    for (const std::string& pid : pids) {
        // Only numeric entries of the proc root are process folders.
        if (!AllDigits(pid))
            continue;
        const std::string dir = roots.Proc + "/" + pid;
        TProgram program{pid, {}};
        platform::ReadFirstLine(dir + "/comm", program.Name);
        if (program.Name == ModemManagerName)
            report.ModemManagers.push_back(program);
        std::vector<std::string> fds;
        // A folder that still exists but cannot be listed belongs to another user, so the report
        // says not every holder was seen. A process that has ended meanwhile is just skipped.
        if (!platform::ListFolder(dir + "/fd", fds)) {
            // Gone meanwhile, or another user's program.
            if (platform::Exists(dir + "/fd"))
                report.AllProgramsSeen = false;
            continue;
        }
        for (const std::string& fd : fds) {
            std::string target;
            if (!platform::ReadLinkText(dir + "/fd/" + fd, target))
                continue;
            const auto held = byDevice.find(target);
            // One process holding the same device through several descriptors is added once,
            // because its descriptors are read one after another and only the last holder is
            // compared.
            if (held != byDevice.end() &&
                (held->second->Holders.empty() || held->second->Holders.back().Pid != pid))
                held->second->Holders.push_back(program);
        }
    }
}

} // namespace

platform::TScanRoots ScanRootsFromEnvironment() {
    platform::TScanRoots roots;
    roots.Dev = Variable(DevRootVariable, roots.Dev);
    roots.SerialById = Variable(ByIdRootVariable, roots.Dev + ByIdBelowDev);
    roots.Sys = Variable(SysRootVariable, roots.Sys);
    roots.Proc = Variable(ProcRootVariable, roots.Proc);
    return roots;
}

std::string KernelNameOf(const std::string& device) {
    const std::size_t slash = device.rfind('/');
    // Text with no slash is already a kernel name and is returned whole.
    return slash == std::string::npos ? device : device.substr(slash + 1);
}

bool IsBuiltInPortName(const std::string& kernelName) {
    // "ttyS0" matches; "ttyS" and "ttySx" do not.
    return StartsWith(kernelName, BuiltInPrefix) &&
           AllDigits(kernelName, std::char_traits<char>::length(BuiltInPrefix));
}

std::string LatencyTimerPath(const platform::TScanRoots& roots, const std::string& kernelName) {
    return roots.Sys + "/bus/usb-serial/devices/" + kernelName + "/latency_timer";
}

TPortReport ExaminePorts(const platform::TScanRoots& roots) {
    TPortReport report;
    report.Folder = platform::CurrentFolder();

    std::vector<std::string> names;
    platform::ListFolder(roots.SerialById, names);
    for (const std::string& name : names) {
        const std::string path = roots.SerialById + "/" + name;
        // By-id links come first, so a device reached both ways keeps its by-id name.
        report.Adapters.push_back(Row(roots, path, platform::FinalPath(path)));
    }
    platform::ListFolder(roots.Dev, names);
    for (const std::string& name : names) {
        if (!IsAdapterName(name))
            continue;
        const std::string path = roots.Dev + "/" + name;
        const std::string device = platform::FinalPath(path);
        bool named = false;
        // A /dev name whose device is already listed is skipped. An unresolved one has an empty
        // device, which never matches, so it is always added.
        for (const TAdapterRow& row : report.Adapters)
            named = named || (!device.empty() && row.Device == device);
        if (!named)
            report.Adapters.push_back(Row(roots, path, device));
    }

    // Runs only after every adapter is in the vector, since it keeps pointers into it.
    FindHolders(roots, report);

    // For example, if COM3 resolves to the same device as /dev/ttyUSB0, that adapter's Ports gets
    // 3. Every COM number is listed whether or not it leads anywhere.
    for (int n = 1; n <= PortCount; ++n) {
        TComLinkRow com{n, platform::QueryPortLink(unsigned(n))};
        for (TAdapterRow& row : report.Adapters)
            if (!row.Device.empty() && row.Device == com.Link.resolved)
                row.Ports.push_back(n);
        report.ComLinks.push_back(com);
    }
    return report;
}
