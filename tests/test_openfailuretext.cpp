// The details under the port open failure: what was opened, where it leads,
// the system's reason, what to do.
#include "link/OpenFailureText.h"

#include <cerrno>
#include <gtest/gtest.h>

using platform::OpenFailure;
using platform::OpenFailureKind;

// Each text is the path that was opened, then an arrow and the device it resolved to when that is
// known, a colon, the C library's message for the errno, and a hint chosen by the failure kind;
// with no resolved device the arrow part is left out, as in "no link" and "anything else".
TEST(OpenFailureText, SaysWhatWasOpenedWhyItFailedAndWhatToDo) {
    struct Case {
        const char* name;
        OpenFailure failure;
        const char* details;
    };
    // The Other kind adds nothing after the message, and a default-constructed failure yields an
    // empty text.
    const Case cases[] = {
        {"not in dialout",
         {OpenFailureKind::NoPermission, "dosdevices/com1", "/dev/ttyUSB0", EACCES},
         "dosdevices/com1 \u2192 /dev/ttyUSB0: Permission denied. Add your user to the dialout "
         "group and log in again."},
        {"no link",
         {OpenFailureKind::NoSuchPort, "dosdevices/com2", "", ENOENT},
         "dosdevices/com2: No such file or directory. Link the adapter there, in the folder the "
         "program starts from: mkdir -p dosdevices && ln -s /dev/ttyUSB0 dosdevices/com2"},
        {"adapter gone",
         {OpenFailureKind::DeviceGone, "dosdevices/com1", "/dev/ttyUSB0", ENOENT},
         "dosdevices/com1 \u2192 /dev/ttyUSB0: No such file or directory. The adapter is "
         "unplugged, or came back under another name; a link to its /dev/serial/by-id name keeps "
         "working."},
        {"held by another program",
         {OpenFailureKind::HeldElsewhere, "dosdevices/com1", "/dev/ttyACM0", EBUSY},
         "dosdevices/com1 \u2192 /dev/ttyACM0: Device or resource busy. Another program holds "
         "the port (a modem manager may take ttyACM adapters)."},
        {"no serial line",
         {OpenFailureKind::NotSerialLine, "dosdevices/com1", "/tmp/notes", ENOTTY},
         "dosdevices/com1 \u2192 /tmp/notes: Inappropriate ioctl for device. This is no serial "
         "port."},
        {"settings refused",
         {OpenFailureKind::SettingsRefused, "dosdevices/com1", "/dev/ttyS4", EINVAL},
         "dosdevices/com1 \u2192 /dev/ttyS4: Invalid argument. The port refused the line "
         "settings."},
        {"anything else",
         {OpenFailureKind::Other, "dosdevices/com1", "", ELOOP},
         "dosdevices/com1: Too many levels of symbolic links."},
        {"no failure", {}, ""},
    };
    // SCOPED_TRACE names the case in any mismatch.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OpenFailureDetails(c.failure), c.details);
    }
}
