// Windows backend of SerialDevice: a COM port opened by CreateFileA, its
// line by the device-control block, queue counts by ClearCommError, and
// waiting by a timed read that keeps what it read.
//
// The port's read time-outs are ReadIntervalTimeout = MAXDWORD and
// ReadTotalTimeoutMultiplier = MAXDWORD with a small total constant: a read
// returns at once with what is queued, or with the first bytes to arrive
// within the constant, or with none. Read() asks only for what is queued and
// never waits; WaitReadable() reads one byte ahead with the constant cut to
// the time left, and keeps it for the next Read(). Overlapped waiting for comm
// events is not used: compatibility layers report it unreliably.
#include "platform/SerialDevice.h"

#include "platform/PortName.h"

#include <algorithm>
#include <vector>
#include <windows.h>

namespace platform {

namespace {

// The longest single timed read while waiting, in ms; a wait for longer
// reads again (and looks for a hang-up between reads).
constexpr DWORD kWaitSliceMs = 5;
// The write time-out: a write that cannot move within it returns what moved.
constexpr DWORD kWriteTotalTimeoutMs = 10;
// The system's queues, asked for when the port opens.
constexpr DWORD kQueueSize = 4096;
// Bytes one read-ahead asks for: one. A timed read returns when what it
// asked for is in or its time runs out; Wine, unlike the description of
// these time-outs, keeps a read for more bytes waiting for the whole time
// even after the first byte came. Asking for one byte wakes at the first.
constexpr size_t kReadAheadBytes = 1;
// A driver may run a rate slightly off the one asked for; more than this
// (in parts per thousand) counts as refused.
constexpr uint32_t kRateTolerancePerMille = 30;
constexpr uint32_t kPerMille = 1000;

HANDLE ToHandle(NativeHandle h) {
    return reinterpret_cast<HANDLE>(h);
}

bool RateClose(uint32_t wanted, uint32_t actual) {
    const uint64_t diff = wanted > actual ? wanted - actual : actual - wanted;
    return diff * kPerMille <= uint64_t(wanted) * kRateTolerancePerMille;
}

// The errors of a line whose device or far end has gone away.
bool IsHangUpError(DWORD error) {
    switch (error) {
    case ERROR_NOT_READY: // a closed far end, as the system reports it
    case ERROR_BAD_COMMAND:
    case ERROR_GEN_FAILURE:
    case ERROR_ACCESS_DENIED: // an adapter pulled while open
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
    case ERROR_OPERATION_ABORTED:
        return true;
    default:
        return false;
    }
}

COMMTIMEOUTS PortTimeouts(DWORD readConstantMs) {
    COMMTIMEOUTS t{};
    t.ReadIntervalTimeout = MAXDWORD;
    t.ReadTotalTimeoutMultiplier = MAXDWORD;
    t.ReadTotalTimeoutConstant = readConstantMs;
    t.WriteTotalTimeoutMultiplier = 0;
    t.WriteTotalTimeoutConstant = kWriteTotalTimeoutMs;
    return t;
}

} // namespace

// What the device keeps while open: the line as found (restored on Close,
// for a port opened here) and the bytes a wait read ahead.
struct SerialDevice::SavedLine {
    bool restore = false;
    DCB line{};
    COMMTIMEOUTS timeouts{};
    DWORD readConstantMs = 0; // the total constant the port has now
    std::vector<uint8_t> ahead;
};

SerialDevice::SerialDevice() = default;

SerialDevice::~SerialDevice() {
    Close();
}

bool SerialDevice::Open(const std::string& name) {
    Close();
    const std::string path = ResolvePortName(name);
    // No sharing: the system refuses every further opener while this is open.
    const HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return FailOpen(path, int(::GetLastError()));
    auto saved = std::make_unique<SavedLine>();
    saved->line.DCBlength = sizeof(DCB);
    COMMTIMEOUTS timeouts = PortTimeouts(kWaitSliceMs);
    if (!::GetCommState(h, &saved->line) || !::GetCommTimeouts(h, &saved->timeouts) ||
        !::SetCommTimeouts(h, &timeouts)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(h);
        return FailOpen(path, int(error));
    }
    ::SetupComm(h, kQueueSize, kQueueSize); // a request the driver may round
    saved->restore = true;
    saved->readConstantMs = kWaitSliceMs;
    handle_ = reinterpret_cast<NativeHandle>(h);
    exclusive_ = true;
    saved_ = std::move(saved);
    lastError_ = 0;
    openFailure_ = OpenFailure();
    return true;
}

void SerialDevice::Close() {
    if (!IsOpen())
        return;
    const HANDLE h = ToHandle(handle_);
    if (saved_ && saved_->restore) {
        ::SetCommState(h, &saved_->line);
        ::SetCommTimeouts(h, &saved_->timeouts);
    }
    ::CloseHandle(h);
    handle_ = kInvalidNativeHandle;
    exclusive_ = false;
    saved_.reset();
}

void SerialDevice::Adopt(NativeHandle handle) {
    Close();
    if (handle == kInvalidNativeHandle)
        return;
    auto saved = std::make_unique<SavedLine>();
    COMMTIMEOUTS timeouts = PortTimeouts(kWaitSliceMs);
    if (::SetCommTimeouts(ToHandle(handle), &timeouts))
        saved->readConstantMs = kWaitSliceMs;
    handle_ = handle;
    saved_ = std::move(saved);
}

NativeHandle SerialDevice::Release() {
    const NativeHandle h = handle_;
    handle_ = kInvalidNativeHandle;
    exclusive_ = false;
    saved_.reset();
    return h;
}

bool SerialDevice::Apply(const LineSettings& settings) {
    if (!IsOpen())
        return Fail(ERROR_INVALID_HANDLE);
    if (settings.baudRate == 0)
        return Fail(ERROR_INVALID_PARAMETER);
    const HANDLE h = ToHandle(handle_);
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(h, &dcb))
        return Fail(int(::GetLastError()));
    const uint32_t f = settings.flags;
    dcb.BaudRate = settings.baudRate;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = (f & LineFlag::OutxCtsFlow) != 0;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = (f & LineFlag::DtrEnable) ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = (f & LineFlag::OutX) != 0;
    dcb.fInX = (f & LineFlag::InX) != 0;
    dcb.fNull = FALSE;
    dcb.fRtsControl = (f & LineFlag::RtsHandshake) ? RTS_CONTROL_HANDSHAKE
                      : (f & LineFlag::RtsEnable)  ? RTS_CONTROL_ENABLE
                                                   : RTS_CONTROL_DISABLE;
    dcb.fAbortOnError = FALSE;
    dcb.XonLim = settings.xonLimit;
    dcb.XoffLim = settings.xoffLimit;
    dcb.ByteSize = settings.byteSize;
    dcb.Parity = settings.parity;
    dcb.StopBits = settings.stopBits;
    dcb.XonChar = char(settings.xonChar);
    dcb.XoffChar = char(settings.xoffChar);
    if (!::SetCommState(h, &dcb))
        return Fail(int(::GetLastError()));
    // Read back: a driver may take a setting in part.
    DCB actual{};
    actual.DCBlength = sizeof actual;
    if (!::GetCommState(h, &actual))
        return Fail(int(::GetLastError()));
    if (!RateClose(settings.baudRate, actual.BaudRate) || actual.ByteSize != dcb.ByteSize ||
        actual.Parity != dcb.Parity || actual.StopBits != dcb.StopBits)
        return Fail(ERROR_INVALID_PARAMETER);
    lastError_ = 0;
    return true;
}

bool SerialDevice::Purge(bool input, bool output) {
    if (!IsOpen())
        return Fail(ERROR_INVALID_HANDLE);
    if (!input && !output)
        return true;
    DWORD flags = 0;
    if (input) {
        flags |= PURGE_RXABORT | PURGE_RXCLEAR;
        saved_->ahead.clear();
    }
    if (output)
        flags |= PURGE_TXABORT | PURGE_TXCLEAR;
    if (!::PurgeComm(ToHandle(handle_), flags))
        return Fail(int(::GetLastError()));
    return true;
}

namespace {

// The queue counts, or the system's error.
bool QueueCounts(HANDLE h, COMSTAT& status, DWORD& error) {
    DWORD lineErrors = 0;
    if (::ClearCommError(h, &lineErrors, &status))
        return true;
    error = ::GetLastError();
    return false;
}

} // namespace

bool SerialDevice::QueuedIn(uint32_t& count) {
    if (!IsOpen())
        return Fail(ERROR_INVALID_HANDLE);
    COMSTAT status{};
    DWORD error = 0;
    if (!QueueCounts(ToHandle(handle_), status, error))
        return Fail(int(error));
    count = uint32_t(status.cbInQue + saved_->ahead.size());
    return true;
}

bool SerialDevice::QueuedOut(uint32_t& count) {
    if (!IsOpen())
        return Fail(ERROR_INVALID_HANDLE);
    COMSTAT status{};
    DWORD error = 0;
    if (!QueueCounts(ToHandle(handle_), status, error))
        return Fail(int(error));
    count = uint32_t(status.cbOutQue);
    return true;
}

IoResult SerialDevice::Read(void* buffer, size_t size) {
    if (!IsOpen()) {
        Fail(ERROR_INVALID_HANDLE);
        return {0, IoStatus::Failed};
    }
    if (size == 0)
        return {0, IoStatus::Ok};
    std::vector<uint8_t>& ahead = saved_->ahead;
    if (!ahead.empty()) {
        const size_t n = std::min(size, ahead.size());
        std::copy_n(ahead.begin(), n, static_cast<uint8_t*>(buffer));
        ahead.erase(ahead.begin(), ahead.begin() + std::ptrdiff_t(n));
        return {n, IoStatus::Ok};
    }
    const HANDLE h = ToHandle(handle_);
    COMSTAT status{};
    DWORD error = 0;
    if (!QueueCounts(h, status, error)) {
        Fail(int(error));
        return {0, IsHangUpError(error) ? IoStatus::HungUp : IoStatus::Failed};
    }
    if (status.cbInQue == 0)
        return {0, IoStatus::WouldBlock};
    // Queued bytes come back at once under the port's time-outs.
    DWORD n = 0;
    if (!::ReadFile(h, buffer, DWORD(std::min<size_t>(size, status.cbInQue)), &n, nullptr)) {
        error = ::GetLastError();
        Fail(int(error));
        return {0, IsHangUpError(error) ? IoStatus::HungUp : IoStatus::Failed};
    }
    return {size_t(n), n > 0 ? IoStatus::Ok : IoStatus::WouldBlock};
}

IoResult SerialDevice::Write(const void* data, size_t size) {
    if (!IsOpen()) {
        Fail(ERROR_INVALID_HANDLE);
        return {0, IoStatus::Failed};
    }
    if (size == 0)
        return {0, IoStatus::Ok};
    DWORD n = 0;
    if (!::WriteFile(ToHandle(handle_), data, DWORD(size), &n, nullptr)) {
        const DWORD error = ::GetLastError();
        Fail(int(error));
        return {0, IsHangUpError(error) ? IoStatus::HungUp : IoStatus::Failed};
    }
    return {size_t(n), n > 0 ? IoStatus::Ok : IoStatus::WouldBlock};
}

WaitResult SerialDevice::WaitReadable(const Deadline& until) {
    return Wait(1, until);
}

WaitResult SerialDevice::WaitWritable(const Deadline& until) {
    return Wait(0, until);
}

// events: 1 to wait for input; 0 for output, which the driver queues, so
// the line is ready unless it hung up.
WaitResult SerialDevice::Wait(short events, const Deadline& until) {
    if (!IsOpen()) {
        Fail(ERROR_INVALID_HANDLE);
        return WaitResult::Failed;
    }
    const HANDLE h = ToHandle(handle_);
    SavedLine& s = *saved_;
    for (;;) {
        if (events && !s.ahead.empty())
            return WaitResult::Ready;
        COMSTAT status{};
        DWORD error = 0;
        if (!QueueCounts(h, status, error)) {
            Fail(int(error));
            return IsHangUpError(error) ? WaitResult::HungUp : WaitResult::Failed;
        }
        if (!events || status.cbInQue > 0)
            return WaitResult::Ready;
        const uint64_t leftUs = until.LeftUs();
        if (leftUs == 0)
            return WaitResult::Timeout;
        // The read waits for the first byte no longer than the time left
        // (whole ms, at least 1, at most one slice).
        const DWORD constant = DWORD(std::min<uint64_t>(
            kWaitSliceMs,
            std::max<uint64_t>(1, (leftUs + Deadline::UsPerMs - 1) / Deadline::UsPerMs)));
        if (constant != s.readConstantMs) {
            COMMTIMEOUTS timeouts = PortTimeouts(constant);
            if (!::SetCommTimeouts(h, &timeouts)) {
                error = ::GetLastError();
                Fail(int(error));
                return IsHangUpError(error) ? WaitResult::HungUp : WaitResult::Failed;
            }
            s.readConstantMs = constant;
        }
        uint8_t bytes[kReadAheadBytes];
        DWORD n = 0;
        if (!::ReadFile(h, bytes, sizeof bytes, &n, nullptr)) {
            error = ::GetLastError();
            Fail(int(error));
            return IsHangUpError(error) ? WaitResult::HungUp : WaitResult::Failed;
        }
        if (n > 0) {
            s.ahead.insert(s.ahead.end(), bytes, bytes + n);
            return WaitResult::Ready;
        }
        // Nothing came: the time ran out, or the line hung up (the next
        // look at the queues tells).
    }
}

bool SerialDevice::HungUp() {
    if (!IsOpen())
        return false;
    COMSTAT status{};
    DWORD error = 0;
    return !QueueCounts(ToHandle(handle_), status, error) && IsHangUpError(error);
}

bool SerialDevice::GetModemLines(ModemLines& lines) {
    if (!IsOpen())
        return Fail(ERROR_INVALID_HANDLE);
    DWORD bits = 0;
    if (!::GetCommModemStatus(ToHandle(handle_), &bits))
        return Fail(int(::GetLastError()));
    lines.cts = (bits & MS_CTS_ON) != 0;
    lines.dsr = (bits & MS_DSR_ON) != 0;
    lines.ring = (bits & MS_RING_ON) != 0;
    lines.cd = (bits & MS_RLSD_ON) != 0;
    return true;
}

bool SerialDevice::SetDtr(bool on) {
    return IsOpen() ? ::EscapeCommFunction(ToHandle(handle_), on ? SETDTR : CLRDTR) ||
                          Fail(int(::GetLastError()))
                    : Fail(ERROR_INVALID_HANDLE);
}

bool SerialDevice::SetRts(bool on) {
    return IsOpen() ? ::EscapeCommFunction(ToHandle(handle_), on ? SETRTS : CLRRTS) ||
                          Fail(int(::GetLastError()))
                    : Fail(ERROR_INVALID_HANDLE);
}

} // namespace platform
