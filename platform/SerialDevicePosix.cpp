// POSIX backend of SerialDevice: termios for the line, ioctl for queue
// counts and modem lines, poll() for waiting.
#include "platform/SerialDevice.h"

#include "platform/PortName.h"
#include "platform/TermiosMap.h"
#include "platform/TtyLinux.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace platform {

namespace {

// A driver may run a rate slightly off the one asked for; more than this
// (in parts per thousand) counts as refused.
constexpr uint32_t kRateTolerancePerMille = 30;
constexpr uint32_t kPerMille = 1000;

int ToFd(NativeHandle h) {
    return int(h);
}

bool RateClose(uint32_t wanted, uint32_t actual) {
    const uint64_t diff = wanted > actual ? wanted - actual : actual - wanted;
    return diff * kPerMille <= uint64_t(wanted) * kRateTolerancePerMille;
}

bool IsHangUpError(int error) {
    return error == EIO || error == ENXIO || error == ENODEV || error == EPIPE;
}

constexpr uint64_t kUsPerSecond = 1000000;
constexpr long kNsPerUs = 1000;

timespec ToTimespec(uint64_t us) {
    return timespec{time_t(us / kUsPerSecond), long(us % kUsPerSecond) * kNsPerUs};
}

bool ModemSet(int fd, int bits, bool on) {
    return ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits) == 0;
}

} // namespace

struct SerialDevice::SavedLine {
    SavedTty settings;
};

SerialDevice::SerialDevice() = default;

SerialDevice::~SerialDevice() {
    Close();
}

bool SerialDevice::Open(const std::string& name) {
    Close();
    const std::string path = ResolvePortName(name);
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return FailOpen(path, errno);
    // The lock keeps out any second opener that honours it, root included;
    // it comes first so that a refused opener changes nothing on the line.
    // A lock held elsewhere means the port is busy, as TIOCEXCL says it.
    auto saved = std::make_unique<SavedLine>();
    int error = 0;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        error = errno == EWOULDBLOCK ? EBUSY : errno;
    else if (!SaveTty(fd, saved->settings) || ioctl(fd, TIOCEXCL) != 0)
        error = errno;
    if (error != 0) {
        ::close(fd);
        return FailOpen(path, error);
    }
    RequestTtyLowLatency(fd);
    handle_ = fd;
    exclusive_ = true;
    saved_ = std::move(saved);
    lastError_ = 0;
    openFailure_ = OpenFailure();
    return true;
}

void SerialDevice::Close() {
    if (!IsOpen())
        return;
    const int fd = ToFd(handle_);
    if (exclusive_)
        ioctl(fd, TIOCNXCL);
    if (saved_)
        RestoreTty(fd, saved_->settings);
    ::close(fd);
    handle_ = kInvalidNativeHandle;
    exclusive_ = false;
    saved_.reset();
}

void SerialDevice::Adopt(NativeHandle handle) {
    Close();
    if (handle == kInvalidNativeHandle)
        return;
    const int fd = ToFd(handle);
    const int fl = fcntl(fd, F_GETFL);
    if (fl >= 0)
        fcntl(fd, F_SETFL, fl | O_NONBLOCK);
    handle_ = handle;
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
        return Fail(EBADF);
    if (settings.baudRate == 0)
        return Fail(EINVAL);
    const int fd = ToFd(handle_);
    termios wanted{};
    if (tcgetattr(fd, &wanted) != 0)
        return Fail(errno);
    FillTermios(settings, wanted);
    // A standard rate goes by its constant, so that every tool reads it from
    // the line; any other rate needs the custom-rate call.
    speed_t speed = B0;
    const bool standard = StandardSpeed(settings.baudRate, speed);
    if (standard && (cfsetospeed(&wanted, speed) != 0 || cfsetispeed(&wanted, speed) != 0))
        return Fail(errno);
    wanted.c_cflag &= ~tcflag_t(CIBAUD); // input at the output rate

    if (tcsetattr(fd, TCSANOW, &wanted) != 0 || (!standard && !SetTtyRate(fd, settings.baudRate)))
        return Fail(errno);
    // tcsetattr succeeds when any part of the change took: read it back.
    termios actual{};
    uint32_t rate = 0;
    if (tcgetattr(fd, &actual) != 0 || !GetTtyRate(fd, rate))
        return Fail(errno);
    const bool rateKept =
        RateClose(settings.baudRate, rate) && (!standard || cfgetospeed(&actual) == speed);
    if (!TermiosKept(wanted, actual) || !rateKept)
        return Fail(EINVAL);
    // Modem lines as asked; lines without them (pseudo-terminals) refuse,
    // which does not matter.
    ModemSet(fd, TIOCM_DTR, (settings.flags & LineFlag::DtrEnable) != 0);
    if (!(settings.flags & LineFlag::RtsHandshake))
        ModemSet(fd, TIOCM_RTS, (settings.flags & LineFlag::RtsEnable) != 0);
    lastError_ = 0;
    return true;
}

bool SerialDevice::Purge(bool input, bool output) {
    if (!IsOpen())
        return Fail(EBADF);
    if (!input && !output)
        return true;
    const int which = input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH;
    if (tcflush(ToFd(handle_), which) != 0)
        return Fail(errno);
    return true;
}

bool SerialDevice::QueuedIn(uint32_t& count) {
    int n = 0;
    if (!IsOpen())
        return Fail(EBADF);
    if (ioctl(ToFd(handle_), FIONREAD, &n) != 0)
        return Fail(errno);
    count = n > 0 ? uint32_t(n) : 0u;
    return true;
}

bool SerialDevice::QueuedOut(uint32_t& count) {
    int n = 0;
    if (!IsOpen())
        return Fail(EBADF);
    if (ioctl(ToFd(handle_), TIOCOUTQ, &n) != 0)
        return Fail(errno);
    count = n > 0 ? uint32_t(n) : 0u;
    return true;
}

// One non-blocking read or write, retried on EINTR. `zero` is what a
// transfer of 0 bytes means: a hang-up for a read (the line is non-blocking
// with VMIN 1, so an empty read is the end), nothing moved for a write.
template <class Call> IoResult SerialDevice::Transfer(size_t size, IoStatus zero, Call call) {
    if (!IsOpen()) {
        Fail(EBADF);
        return {0, IoStatus::Failed};
    }
    if (size == 0)
        return {0, IoStatus::Ok};
    for (;;) {
        const ssize_t n = call(ToFd(handle_));
        if (n > 0)
            return {size_t(n), IoStatus::Ok};
        if (n == 0)
            return {0, zero};
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return {0, IoStatus::WouldBlock};
        Fail(errno);
        return {0, IsHangUpError(errno) ? IoStatus::HungUp : IoStatus::Failed};
    }
}

IoResult SerialDevice::Read(void* buffer, size_t size) {
    return Transfer(size, IoStatus::HungUp, [&](int fd) { return ::read(fd, buffer, size); });
}

IoResult SerialDevice::Write(const void* data, size_t size) {
    return Transfer(size, IoStatus::WouldBlock, [&](int fd) { return ::write(fd, data, size); });
}

WaitResult SerialDevice::WaitReadable(const Deadline& until) {
    return Wait(POLLIN, until);
}

WaitResult SerialDevice::WaitWritable(const Deadline& until) {
    return Wait(POLLOUT, until);
}

WaitResult SerialDevice::Wait(short events, const Deadline& until) {
    if (!IsOpen()) {
        Fail(EBADF);
        return WaitResult::Failed;
    }
    for (;;) {
        // ppoll: the wait ends to the microsecond, where poll would round
        // it to whole milliseconds.
        const timespec left = ToTimespec(until.LeftUs());
        pollfd p{ToFd(handle_), events, 0};
        const int r = ::ppoll(&p, 1, &left, nullptr);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            Fail(errno);
            return WaitResult::Failed;
        }
        if (r == 0)
            return WaitResult::Timeout;
        if (p.revents & POLLNVAL) {
            Fail(EBADF);
            return WaitResult::Failed;
        }
        if (!(p.revents & (POLLHUP | POLLERR)))
            return WaitResult::Ready;
        // A hung-up line still hands out the bytes that came before.
        uint32_t queued = 0;
        if ((events & POLLIN) && QueuedIn(queued) && queued > 0)
            return WaitResult::Ready;
        return WaitResult::HungUp;
    }
}

bool SerialDevice::HungUp() {
    if (!IsOpen())
        return false;
    // No events asked for: poll reports only what it always reports.
    pollfd p{ToFd(handle_), 0, 0};
    int r;
    do
        r = ::poll(&p, 1, 0);
    while (r < 0 && errno == EINTR);
    return r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool SerialDevice::GetModemLines(ModemLines& lines) {
    int bits = 0;
    if (!IsOpen())
        return Fail(EBADF);
    if (ioctl(ToFd(handle_), TIOCMGET, &bits) != 0)
        return Fail(errno);
    lines.cts = (bits & TIOCM_CTS) != 0;
    lines.dsr = (bits & TIOCM_DSR) != 0;
    lines.ring = (bits & TIOCM_RI) != 0;
    lines.cd = (bits & TIOCM_CD) != 0;
    return true;
}

bool SerialDevice::SetDtr(bool on) {
    if (!IsOpen())
        return Fail(EBADF);
    return ModemSet(ToFd(handle_), TIOCM_DTR, on) || Fail(errno);
}

bool SerialDevice::SetRts(bool on) {
    if (!IsOpen())
        return Fail(EBADF);
    return ModemSet(ToFd(handle_), TIOCM_RTS, on) || Fail(errno);
}

} // namespace platform
