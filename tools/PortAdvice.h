/*
 * Fixed advice texts for the port doctor's report. Held, LatencyTooHigh and LinkCommand end
 * part-way, so whatever is printed right after them completes the sentence or command.
 */
#pragma once

// What the port doctor tells the technician to do, named once.
namespace advice {

constexpr const char* NoAccess =
    "this user may not open it. Serial devices belong to the group dialout: "
    "sudo usermod -aG dialout $USER, then log out and in again.";
constexpr const char* Held = "another program has it open; the port cannot be opened until it "
                             "lets go: ";
constexpr const char* LatencyTooHigh =
    "above 1 ms the block's reply cannot arrive within the 5 ms wait. Until the adapter is "
    "unplugged: ";
constexpr const char* LatencyForGood =
    "For good: the udev rule in /usr/share/doc/quenbor-cli/examples/"
    "99-quenbor-ftdi-latency.rules.";
constexpr const char* ModemManager =
    "A modem manager is running: it may open a ttyACM adapter for a while when it is plugged "
    "in, and the port is busy meanwhile. Wait a few seconds, stop it (sudo systemctl stop "
    "ModemManager), or mark the adapter with ENV{ID_MM_DEVICE_IGNORE}=\"1\" in a udev rule.";
constexpr const char* NoAdapter =
    "No serial adapter found: plug the adapter in; it shows as /dev/ttyUSB* or /dev/ttyACM*.";
// Ends at "COM", so a port number and a device path complete the "ports link COMn DEVICE" command.
constexpr const char* LinkCommand = "quenbor-cli ports link COM";
constexpr const char* NotAllSeen =
    "Programs of other users could not be looked at: run as root to see every holder.";

} // namespace advice
