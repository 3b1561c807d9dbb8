// Windows backend of OpenFailure: the system's error codes of CreateFile on
// a COM port, and its own texts for them.
#include "platform/OpenFailure.h"

#include <windows.h>

namespace platform {

namespace {

OpenFailureKind KindOf(int error) {
    switch (DWORD(error)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return OpenFailureKind::NoSuchPort;
    case ERROR_ACCESS_DENIED: // a COM port open elsewhere answers so
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
        return OpenFailureKind::HeldElsewhere;
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
        return OpenFailureKind::NotSerialLine;
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
        return OpenFailureKind::DeviceGone;
    default:
        return OpenFailureKind::Other;
    }
}

} // namespace

OpenFailure ExplainOpenFailure(const std::string& path, int error) {
    OpenFailure f;
    f.path = path; // "\\.\COMn" names the port itself: there is no link to follow
    f.error = error;
    f.kind = KindOf(error);
    return f;
}

std::string SystemErrorText(int error) {
    char text[512] = {};
    const DWORD n = ::FormatMessageA(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, DWORD(error),
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
    std::string message(text, n);
    // The system ends its texts with a full stop and a line end.
    while (!message.empty() &&
           (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    if (message.empty())
        message = "system error " + std::to_string(error);
    return message;
}

} // namespace platform
