#include "link/OpenFailureText.h"

#include <cstring>

namespace {

constexpr const char* Arrow = " \u2192 ";
constexpr const char* ExampleDevice = "/dev/ttyUSB0";

// What the technician can do about each kind of failure.
std::string Advice(const platform::OpenFailure& f) {
    using Kind = platform::OpenFailureKind;
    switch (f.kind) {
    case Kind::NoSuchPort:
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
    case Kind::NotSerialLine:
        return "This is no serial port.";
    case Kind::SettingsRefused:
        return "The port refused the line settings.";
    default:
        return "";
    }
}

} // namespace

std::string OpenFailureDetails(const platform::OpenFailure& failure) {
    if (failure.kind == platform::OpenFailureKind::None)
        return "";
    std::string text = failure.path;
    if (!failure.target.empty())
        text += Arrow + failure.target;
    text += ": ";
    text += std::strerror(failure.error);
    text += ".";
    const std::string advice = Advice(failure);
    if (!advice.empty())
        text += " " + advice;
    return text;
}
