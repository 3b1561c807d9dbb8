/*
 * Runs the ports command: once device scanning is known to work here, it either makes one COM link
 * or prints the whole port report, and maps each outcome to an exit status. Both paths take their
 * scan roots from the environment, so the device lookup and the report can both be pointed at a
 * test tree.
 */
#include "tools/PortsCommand.h"

#include "platform/DeviceScan.h"

#include "tools/CliExit.h"
#include "tools/PortAdvice.h"
#include "tools/PortDoctor.h"
#include "tools/PortLinker.h"
#include "tools/PortReport.h"

#include <cstdio>
#include <string>

namespace {

constexpr const char* NoDeviceScanText =
    "the port doctor is not available on this system; its ports are COM1 to COM6 as the "
    "system names them";

int Link(const TCliOptions& options, const platform::TScanRoots& roots, std::FILE* out) {
    // LinkComIndex counts from zero, so index 0 makes COM1.
    const int number = options.LinkComIndex + 1;
    TComLinkMade made;
    switch (LinkComPort(roots, number, options.LinkDevice, made)) {
    // A missing or built-in device is a port error; a failed write below is an output error.
    case TLinkResult::NoDevice:
        std::fprintf(stderr, "%s: %s: no such device\n", CliName, options.LinkDevice.c_str());
        return ExitPort;
    case TLinkResult::BuiltIn:
        std::fprintf(stderr,
                     "%s: %s is a built-in serial port of this machine, on many machines its "
                     "console; it is not linked\n",
                     CliName, made.Device.c_str());
        return ExitPort;
    case TLinkResult::CannotWrite:
        std::fprintf(stderr, "%s: cannot link %s: %s\n", CliName, made.LinkPath.c_str(),
                     made.Reason.c_str());
        return ExitOutput;
    case TLinkResult::Linked:
        break;
    }
    std::string line = "COM" + std::to_string(number) + "  " + made.LinkPath + " -> " + made.Target;
    if (made.Target != made.Device)
        line += " = " + made.Device;
    std::fprintf(out, "%s\n", line.c_str());
    // A denied device is only warned about; the link stays made and the status depends only on the
    // flush.
    if (platform::ReadWriteAccess(made.Device) == platform::TAccess::Denied)
        std::fprintf(out, "%s: %s\n", made.Device.c_str(), advice::NoAccess);
    return std::fflush(out) == 0 ? ExitOk : ExitOutput;
}

} // namespace

int RunPorts(const TCliOptions& options, std::FILE* out) {
    if (!platform::CanScanDevices()) {
        std::fprintf(stderr, "%s: %s\n", CliName, NoDeviceScanText);
        // Without device scanning neither mode runs, and this is reported as a usage error.
        return ExitUsage;
    }
    const platform::TScanRoots roots = ScanRootsFromEnvironment();
    if (options.PortsLink)
        return Link(options, roots, out);
    const std::string report = FormatPortReport(ExaminePorts(roots), roots);
    // ExitOutput when writing or flushing the report fails.
    return std::fputs(report.c_str(), out) >= 0 && std::fflush(out) == 0 ? ExitOk : ExitOutput;
}
