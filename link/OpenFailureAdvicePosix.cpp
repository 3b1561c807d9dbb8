/*
 * Gives the Linux advice for a port that would not open, chosen by the failure's kind. Kinds
 * without advice here give an empty string; NotSerialLine and SettingsRefused are answered earlier
 * by the shared text in OpenFailureText.
 */
#include "link/OpenFailureAdvice.h"

// The advice on Linux, where a port is the link dosdevices/comN.
namespace {
constexpr const char* ExampleDevice = "/dev/ttyUSB0";
} // namespace

std::string OpenFailureAdvice(const platform::OpenFailure& f) {
    using Kind = platform::OpenFailureKind;
    switch (f.kind) {
    case Kind::NoSuchPort:
        // For a path of dosdevices/com1 this reads: mkdir -p dosdevices && ln -s /dev/ttyUSB0
        // dosdevices/com1.
        return "Link the adapter there, in the folder the program starts from: mkdir -p "
               "dosdevices && ln -s " +
               std::string(ExampleDevice) + " " + f.path;
    case Kind::DeviceGone:
        return "The adapter is unplugged, or came back under another name; a link to its "
               "/dev/serial/by-id name keeps working.";
    case Kind::NoPermission:
        return "Add your user to the dialout group and log in again.";
    case Kind::HeldElsewhere:
        return "Another program holds the port (a modem manager may take ttyACM adapters).";
    default:
        return "";
    }
}
