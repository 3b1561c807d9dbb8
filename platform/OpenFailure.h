#pragma once

#include <string>

// Why a serial port did not open, taken at the moment it failed: what was
// opened, where a link there pointed, the system's error, and what that
// means for the technician.
namespace platform {

enum class OpenFailureKind {
    None,
    NoSuchPort,      // nothing under the name (no dosdevices link)
    DeviceGone,      // the name is a link, but the device it names is not there
    NoPermission,    // the user may not open the device
    HeldElsewhere,   // another program holds the port
    NotSerialLine,   // the name leads to something that is no serial line
    SettingsRefused, // the line opened but refused the line settings
    Other,
};

struct OpenFailure {
    OpenFailureKind kind = OpenFailureKind::None;
    std::string path;   // the path opened (for COMn, the link dosdevices/comN)
    std::string target; // the text of the link at path; empty when path is no link
    int error = 0;      // the system's error code
};

// Classifies a failure to open path with the system error `error`, looking
// at path as it is now (whether it is a link, and whether its target exists).
OpenFailure ExplainOpenFailure(const std::string& path, int error);

// The system's own text for one of its error codes, without a final full
// stop or line end.
std::string SystemErrorText(int error);

} // namespace platform
