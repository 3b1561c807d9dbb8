#include "link/CPDrv.h"

#include "platform/Deadline.h"
#include "platform/PortName.h"
#include "platform/Tick.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

constexpr uint32_t kBaudRates[] = {0,     110,   300,   600,   1200,  2400,   4800,   9600,
                                   14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};
constexpr uint32_t kBitsPerByte = 10; // start, 8 data, stop
constexpr uint64_t kMsPerSecond = 1000;
constexpr uint64_t kUsPerSecond = 1000000;
// Once bytes flow, a read sleeps until this long before the last missing
// byte could have crossed the line, then waits on the device: a handful of
// wake-ups for a whole reply instead of one a byte, and a sleep that runs
// over (the system's timer slack, a loaded machine) still ends before the
// reply does, so the read ends the moment its last byte arrives.
constexpr uint64_t kWakeAheadUs = 1000;

constexpr char kComNameFormat[] = "\\\\.\\COM%d";
constexpr size_t kComNameMax = 32;

// XON/XOFF limits: a quarter of the input buffer, at most this.
constexpr uint32_t kXonXoffDivisor = 4;
constexpr uint32_t kMaxXonXoffLimit = 4096;
constexpr uint8_t kXonChar = 0x11;
constexpr uint8_t kXoffChar = 0x13;
constexpr uint8_t kDataBitsBase = 5;

// Packet time-outs below the polling delay become the delay plus this share.
constexpr int32_t kPacketSlackPercent = 40;
constexpr int32_t kPercent = 100;

// How often a full output queue is looked at again.
constexpr uint32_t kOutQueueRecheckMs = 1;

uint32_t DelayForRate(uint32_t rate, uint32_t count) {
    if (rate == 0)
        return 0;
    return uint32_t((uint64_t(count) * kBitsPerByte * kMsPerSecond + rate / 2) / rate);
}

std::string ComName(TPortNumber port) {
    char name[kComNameMax];
    std::snprintf(name, sizeof name, kComNameFormat, int(port));
    return name;
}

// Line time of count bytes at rate, in microseconds (0 for an unknown rate).
uint64_t LineTimeUs(uint32_t rate, uint32_t count) {
    return rate == 0 ? 0 : uint64_t(count) * kBitsPerByte * kUsPerSecond / rate;
}

// "More than timeout ms": the moment one microsecond past it.
platform::Deadline QuietLimit(uint32_t timeoutMs) {
    return platform::Deadline::InUs(uint64_t(timeoutMs) * platform::Deadline::UsPerMs + 1);
}

} // namespace

uint32_t BaudRateOf(TBaudRate rate) {
    return size_t(rate) < std::size(kBaudRates) ? kBaudRates[rate] : 0;
}

int DelayForRX(TBaudRate rate, uint32_t count) {
    return int(DelayForRate(BaudRateOf(rate), count));
}

TCommPortDriver::TCommPortDriver(THostLoop& host)
    : pollTimer_(host.MakeTimer([this] { TimerWndProc(); })), buffer_(kDefaultBufSize, 0),
      portName_(ComName(kDefaultPort)), baudRateValue_(BaudRateOf(kDefaultBaudRate)) {}

TCommPortDriver::~TCommPortDriver() {
    Disconnect();
}

// --- properties -------------------------------------------------------------

void TCommPortDriver::SetPort(TPortNumber port) {
    if (Connected())
        return;
    port_ = port;
    if (port != pnCustom)
        portName_ = ComName(port);
}

void TCommPortDriver::SetPortName(const std::string& name) {
    if (Connected())
        return;
    port_ = pnCustom;
    portName_ = name;
}

void TCommPortDriver::SetBaudRate(TBaudRate rate) {
    baudRate_ = rate;
    if (rate != brCustom)
        baudRateValue_ = BaudRateOf(rate);
    if (Connected())
        ApplyCOMSettings();
}

void TCommPortDriver::SetBaudRateValue(uint32_t rate) {
    baudRate_ = brCustom;
    baudRateValue_ = rate;
    if (Connected())
        ApplyCOMSettings();
}

void TCommPortDriver::SetDataBits(TDataBits bits) {
    dataBits_ = bits;
    if (Connected())
        ApplyCOMSettings();
}

void TCommPortDriver::SetStopBits(TStopBits bits) {
    stopBits_ = bits;
    if (Connected())
        ApplyCOMSettings();
}

void TCommPortDriver::SetParity(TParity parity) {
    parity_ = parity;
    if (Connected())
        ApplyCOMSettings();
}

void TCommPortDriver::SetHwFlowControl(THwFlowControl flow) {
    hwFlow_ = flow;
    if (Connected())
        ApplyCOMSettings();
}

void TCommPortDriver::SetSwFlowControl(TSwFlowControl flow) {
    swFlow_ = flow;
    if (Connected())
        ApplyCOMSettings();
}

void TCommPortDriver::SetInBufSize(uint32_t size) {
    if (Connected())
        return;
    inBufSize_ = std::clamp(size, kMinBufSize, kMaxBufSize);
    buffer_.assign(inBufSize_, 0);
    SetPacketSize(packetSize_);
}

void TCommPortDriver::SetOutBufSize(uint32_t size) {
    if (Connected())
        return;
    outBufSize_ = std::clamp(size, kMinBufSize, kMaxBufSize);
}

void TCommPortDriver::SetPacketSize(int16_t size) {
    if (size <= 0) {
        packetSize_ = kNoPackets;
        return;
    }
    // A packet must fit the receive buffer, which cannot grow past its
    // largest size nor while the port is open.
    const uint32_t wanted = std::min(uint32_t(size), kMaxBufSize);
    if (wanted > inBufSize_ && Connected())
        return;
    packetSize_ = int16_t(wanted);
    if (wanted > inBufSize_)
        SetInBufSize(wanted);
}

void TCommPortDriver::SetPacketTimeout(int32_t ms) {
    if (ms <= 0)
        packetTimeout_ = kNoPacketTimeout;
    else if (ms < int32_t(pollingDelay_))
        packetTimeout_ = int32_t(pollingDelay_) * kPacketSlackPercent / kPercent + pollingDelay_;
    else
        packetTimeout_ = ms;
}

void TCommPortDriver::SetPollingDelay(uint16_t ms) {
    ms = std::max(ms, kMinPollingDelay);
    if (ms == pollingDelay_)
        return;
    const bool open = Connected();
    if (open)
        StopPolling();
    pollingDelay_ = ms;
    if (open)
        StartPolling();
    SetPacketTimeout(packetTimeout_);
}

// --- port -------------------------------------------------------------------

bool TCommPortDriver::Connect() {
    if (Connected())
        return true;
    if (!device_.Open(portName_)) {
        openFailure_ = device_.LastOpenFailure();
        return false;
    }
    if (!ApplyCOMSettings()) {
        const int error = device_.LastError();
        Disconnect();
        openFailure_ = platform::ExplainOpenFailure(platform::ResolvePortName(portName_), error);
        openFailure_.kind = platform::OpenFailureKind::SettingsRefused;
        return false;
    }
    openFailure_ = platform::OpenFailure();
    // The device never blocks: a read or write returns at once with what
    // could move, and ReadData / SendDataEx do the waiting.
    StartPolling();
    return true;
}

void TCommPortDriver::Disconnect() {
    if (!Connected())
        return;
    StopPolling();
    device_.Close();
}

uint32_t TCommPortDriver::Handle() const {
    return Connected() ? uint32_t(device_.Handle()) : kInvalidHandle;
}

void TCommPortDriver::SetHandle(uint32_t handle) {
    if (handle == Handle())
        return;
    if (handle == kDetachHandle) {
        if (Connected())
            StopPolling();
        device_.Release();
        return;
    }
    Disconnect();
    if (handle == kInvalidHandle)
        return;
    device_.Adopt(platform::NativeHandle(handle));
    StartPolling();
}

TDeviceControl TCommPortDriver::BuildDeviceControl() const {
    TDeviceControl d;
    d.baudRate = baudRateValue_;
    d.flags = platform::LineFlag::Binary;
    if (enableDTROnOpen_)
        d.flags |= platform::LineFlag::DtrEnable;
    if (hwFlow_ == hfNONERTSON)
        d.flags |= platform::LineFlag::RtsEnable;
    else if (hwFlow_ == hfRTSCTS)
        d.flags |= platform::LineFlag::OutxCtsFlow | platform::LineFlag::RtsHandshake;
    if (swFlow_ == sfXONXOFF)
        d.flags |= platform::LineFlag::OutX | platform::LineFlag::InX;
    const auto limit = uint16_t(std::min(inBufSize_ / kXonXoffDivisor, kMaxXonXoffLimit));
    d.xonLimit = limit;
    d.xoffLimit = limit;
    d.byteSize = uint8_t(dataBits_ + kDataBitsBase);
    d.parity = uint8_t(parity_);
    d.stopBits = uint8_t(stopBits_);
    d.xonChar = kXonChar;
    d.xoffChar = kXoffChar;
    return d;
}

bool TCommPortDriver::ApplyCOMSettings() {
    if (!Connected())
        return false;
    // The system sizes its own queues; OutBufSize is kept by OutFreeSpace.
    return device_.Apply(BuildDeviceControl()) && FlushBuffers(true, true);
}

TLineStatusSet TCommPortDriver::GetLineStatus() {
    TLineStatusSet set;
    platform::ModemLines lines;
    if (!Connected() || !device_.GetModemLines(lines))
        return set;
    if (lines.cts)
        set.Include(lsCTS);
    if (lines.dsr)
        set.Include(lsDSR);
    if (lines.ring)
        set.Include(lsRING);
    if (lines.cd)
        set.Include(lsCD);
    return set;
}

void TCommPortDriver::ToggleDTR(bool on) {
    if (Connected())
        device_.SetDtr(on);
}

void TCommPortDriver::ToggleRTS(bool on) {
    if (Connected())
        device_.SetRts(on);
}

// --- polling ----------------------------------------------------------------

void TCommPortDriver::StartPolling() {
    // A paused driver leaves its timer off: a user that pauses for good
    // (the block link) pays no wake-up every polling delay.
    if (IsPolling())
        pollTimer_->Start(pollingDelay_);
}

void TCommPortDriver::ContinuePolling() {
    --pollingPause_;
    if (IsPolling() && Connected() && !pollTimer_->Active())
        StartPolling();
}

void TCommPortDriver::StopPolling() {
    pollTimer_->Stop();
}

uint32_t TCommPortDriver::ReadIntoBuffer(uint32_t count) {
    count = std::min<uint32_t>(count, uint32_t(buffer_.size()));
    return uint32_t(device_.Read(buffer_.data(), count).count);
}

void TCommPortDriver::TimerWndProc() {
    if (!Connected() || pollingPause_ > 0)
        return;
    uint32_t avail = 0;
    if (!device_.QueuedIn(avail))
        return;
    if (packetSize_ <= 0) {
        const uint32_t n = avail > 0 ? ReadIntoBuffer(avail) : 0;
        if (n > 0 && OnReceiveData)
            OnReceiveData(this, buffer_.data(), n);
    } else if (avail >= uint32_t(packetSize_)) {
        PollPackets(avail);
    } else {
        CheckPacketTimeout(avail);
    }
}

void TCommPortDriver::PollPackets(uint32_t avail) {
    const auto size = uint32_t(packetSize_);
    const uint32_t packetTime = DelayForRate(baudRateValue_, size);
    while (avail >= size) {
        const uint32_t n = ReadIntoBuffer(size);
        if (n > 0 && OnReceivePacket)
            OnReceivePacket(this, buffer_.data(), n);
        if (!Connected()) // the handler may close the port
            return;
        // The next packet began about one packet time after this one.
        packetStart_ += packetTime;
        avail -= size;
    }
    // A partial packet left behind is timed from now if nothing was timing
    // one before.
    if (avail == 0)
        packetStarted_ = false;
    else if (!packetStarted_) {
        packetStarted_ = true;
        packetStart_ = platform::TickCount();
    }
}

void TCommPortDriver::CheckPacketTimeout(uint32_t avail) {
    const uint32_t now = platform::TickCount();
    // Signed: a start time moved ahead by whole packets may lie in the future.
    if (packetTimeout_ > 0 && packetStarted_ && int32_t(now - packetStart_) > packetTimeout_) {
        const uint32_t n = ReadIntoBuffer(avail);
        packetStarted_ = false;
        if (packetMode_ == pmPass && n > 0 && OnReceivePacket)
            OnReceivePacket(this, buffer_.data(), n);
    } else if (avail > 0 && !packetStarted_) {
        packetStarted_ = true;
        packetStart_ = now;
    }
}

// --- queues and transfer ----------------------------------------------------

bool TCommPortDriver::FlushBuffers(bool input, bool output) {
    if (!Connected())
        return false;
    const bool ok = device_.Purge(input, output);
    if (ok)
        packetStarted_ = false;
    return ok;
}

uint32_t TCommPortDriver::CountRX() {
    if (!Connected())
        return kClosedCountRX;
    uint32_t n = 0;
    return device_.QueuedIn(n) ? n : 0;
}

uint16_t TCommPortDriver::OutFreeSpace() {
    if (!Connected())
        return kClosedOutFreeSpace;
    uint32_t queued = 0;
    // A line that cannot count its output queue is taken as empty.
    if (!device_.QueuedOut(queued))
        return uint16_t(outBufSize_);
    return queued >= outBufSize_ ? 0 : uint16_t(outBufSize_ - queued);
}

uint32_t TCommPortDriver::SendDataEx(const void* data, uint32_t size, uint32_t timeout) {
    if (!Connected() || (data == nullptr && size > 0))
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t sent = 0;
    // The time-out counts from the last byte the line took.
    platform::Deadline limit = QuietLimit(timeout);
    while (sent < size) {
        const uint16_t free = OutFreeSpace();
        if (free > 0) {
            if (checkLineStatus_ && GetLineStatus().Empty())
                break;
            const auto r = device_.Write(bytes + sent, std::min<uint32_t>(free, size - sent));
            if (r.count > 0) {
                sent += uint32_t(r.count);
                limit = QuietLimit(timeout);
                continue;
            }
            if (r.status != platform::IoStatus::WouldBlock)
                break; // the device has gone away
        }
        if (limit.Passed())
            break;
        if (free == 0) {
            platform::Ticks().SleepUs(std::min<uint64_t>(
                limit.LeftUs(), uint64_t(kOutQueueRecheckMs) * platform::Deadline::UsPerMs));
            continue;
        }
        const auto w = device_.WaitWritable(limit);
        if (w == platform::WaitResult::HungUp || w == platform::WaitResult::Failed)
            break;
    }
    return sent;
}

bool TCommPortDriver::SendString(const std::string& text) {
    return SendData(text.data(), uint32_t(text.size())) == text.size();
}

bool TCommPortDriver::SendZString(const char* text) {
    if (text == nullptr)
        return false;
    const auto len = uint32_t(std::strlen(text));
    return SendData(text, len) == len;
}

uint32_t TCommPortDriver::ReadData(void* buffer, uint32_t size) {
    if (!Connected() || (buffer == nullptr && size > 0))
        return 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    uint32_t got = 0;
    PausePolling();
    // The read ends when every wanted byte is in, or when no byte has come
    // for longer than the input time-out. It waits on the device itself, so
    // it wakes the moment bytes arrive, however the line delivers them (byte
    // by byte, or in an adapter's chunks).
    platform::Deadline quiet = QuietLimit(inputTimeout_);
    while (got < size) {
        // A non-blocking read takes whatever waits in the queue, up to what
        // is still wanted.
        const auto r = device_.Read(bytes + got, size - got);
        if (r.count > 0) {
            got += uint32_t(r.count);
            quiet = QuietLimit(inputTimeout_);
            const uint64_t due = LineTimeUs(baudRateValue_, size - got);
            if (got < size && due > kWakeAheadUs)
                platform::Ticks().SleepUs(std::min(due - kWakeAheadUs, quiet.LeftUs()));
            continue;
        }
        if (r.status != platform::IoStatus::WouldBlock)
            break; // hang-up or error: nothing more will come
        if (quiet.Passed())
            break;
        const auto w = device_.WaitReadable(quiet);
        if (w == platform::WaitResult::HungUp || w == platform::WaitResult::Failed)
            break;
    }
    ContinuePolling();
    return got;
}
