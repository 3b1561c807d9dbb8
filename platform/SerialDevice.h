#pragma once

#include "platform/Deadline.h"
#include "platform/OpenFailure.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// One serial device of the operating system behind a small interface of our
// own. Every call reports its outcome by its result and keeps the system's
// error code of the last failure; nothing blocks: waiting is done with
// WaitReadable/WaitWritable, bounded by a deadline.
namespace platform {

// Handle of an open device as the system sees it (a file descriptor on
// POSIX, a HANDLE on Windows).
using NativeHandle = intptr_t;
constexpr NativeHandle kInvalidNativeHandle = -1;

// Flag bits of LineSettings::flags (the device-control flag layout).
namespace LineFlag {
constexpr uint32_t Binary = 0x0001;       // raw byte mode, always required
constexpr uint32_t OutxCtsFlow = 0x0004;  // output waits for CTS
constexpr uint32_t DtrEnable = 0x0010;    // DTR raised while open
constexpr uint32_t OutX = 0x0100;         // XON/XOFF on output
constexpr uint32_t InX = 0x0200;          // XON/XOFF on input
constexpr uint32_t RtsEnable = 0x1000;    // RTS raised while open
constexpr uint32_t RtsHandshake = 0x2000; // RTS follows the input buffer
} // namespace LineFlag

// Parity codes of LineSettings::parity.
enum ParityCode : uint8_t { kParityNone, kParityOdd, kParityEven, kParityMark, kParitySpace };
// Stop-bit codes of LineSettings::stopBits.
enum StopBitsCode : uint8_t { kStopBits1, kStopBits1Half, kStopBits2 };

// The device-control settings of a line: rate, flag bits, XON/XOFF limits
// and characters, character format.
struct LineSettings {
    uint32_t baudRate = 0;
    uint32_t flags = 0;
    uint16_t xonLimit = 0;
    uint16_t xoffLimit = 0;
    uint8_t byteSize = 8;
    uint8_t parity = kParityNone;
    uint8_t stopBits = kStopBits1;
    uint8_t xonChar = 0;
    uint8_t xoffChar = 0;
};

// The modem input lines.
struct ModemLines {
    bool cts = false;
    bool dsr = false;
    bool ring = false;
    bool cd = false;
};

enum class IoStatus {
    Ok,         // count bytes moved (may be 0 for a zero-sized request)
    WouldBlock, // nothing can move now
    HungUp,     // the far end or the device has gone away
    Failed,     // any other error (see LastError)
};

struct IoResult {
    size_t count = 0;
    IoStatus status = IoStatus::Ok;
};

enum class WaitResult {
    Ready,   // the device can be read (or written)
    Timeout, // nothing happened within the time given
    HungUp,  // the device has gone away
    Failed,  // the wait itself failed (see LastError)
};

class SerialDevice {
public:
    SerialDevice();
    ~SerialDevice();
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    // Opens an existing device for reading and writing, for this process
    // alone: a second opener, here or elsewhere, fails. The name is resolved
    // with ResolvePortName. Keeps the line's settings to restore on Close and
    // asks the driver for low latency where it has such a mode.
    bool Open(const std::string& name);
    // Restores the settings kept by Open and closes. Safe when closed.
    void Close();
    // Takes a handle opened elsewhere (closing the current one first). The
    // handle is closed by Close, but its settings are not restored.
    void Adopt(NativeHandle handle);
    // Forgets the handle without closing it; returns it.
    NativeHandle Release();

    bool IsOpen() const { return handle_ != kInvalidNativeHandle; }
    NativeHandle Handle() const { return handle_; }

    // Applies the settings (raw mode, rate, format, flow control, modem
    // lines) and checks that the line took them.
    bool Apply(const LineSettings& settings);
    // Discards what waits in the input and/or output queue.
    bool Purge(bool input, bool output);
    // Bytes waiting in the input / output queue.
    bool QueuedIn(uint32_t& count);
    bool QueuedOut(uint32_t& count);

    IoResult Read(void* buffer, size_t size);
    IoResult Write(const void* data, size_t size);
    // Waits until bytes can be read (written), the line hangs up or the
    // deadline passes; wakes the moment the first byte arrives.
    WaitResult WaitReadable(const Deadline& until);
    WaitResult WaitWritable(const Deadline& until);
    // True when the line has hung up (the far end closed, the adapter was
    // pulled), looked at without waiting.
    bool HungUp();

    bool GetModemLines(ModemLines& lines);
    bool SetDtr(bool on);
    bool SetRts(bool on);

    // The system's error code of the last failed call (0 when none).
    int LastError() const { return lastError_; }
    // Why the last Open failed (kind None after a successful one).
    const OpenFailure& LastOpenFailure() const { return openFailure_; }

private:
    struct SavedLine;
    bool Fail(int error);
    bool FailOpen(const std::string& path, int error);
    WaitResult Wait(short events, const Deadline& until);
    template <class Call> IoResult Transfer(size_t size, IoStatus zero, Call call);

    NativeHandle handle_ = kInvalidNativeHandle;
    bool exclusive_ = false; // opened here, with exclusive use taken
    std::unique_ptr<SavedLine> saved_;
    int lastError_ = 0;
    OpenFailure openFailure_;
};

} // namespace platform
