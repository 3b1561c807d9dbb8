#include "platform/TermiosMap.h"

namespace platform {

namespace {

// Linux names the "stick" parity that gives mark and space.
constexpr tcflag_t kStickParity = CMSPAR;

constexpr tcflag_t kInputRawMask = IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR |
                                   IGNCR | ICRNL | IXON | IXOFF | IXANY;
constexpr tcflag_t kLocalRawMask = ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN;
constexpr tcflag_t kFormatMask = CSIZE | PARENB | PARODD | kStickParity | CSTOPB | CRTSCTS;
// What every line keeps (character size and parity left out on purpose).
constexpr tcflag_t kKeptControlMask = CSTOPB | CRTSCTS | CREAD | CLOCAL;
constexpr tcflag_t kKeptInputMask = IXON | IXOFF | ICRNL | ISTRIP;
constexpr tcflag_t kKeptLocalMask = ICANON | ECHO | ISIG;

struct RateCode {
    uint32_t rate;
    speed_t speed;
};

constexpr RateCode kStandardRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000}};

tcflag_t SizeFlag(uint8_t byteSize) {
    switch (byteSize) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

tcflag_t ParityFlags(uint8_t parity) {
    switch (parity) {
    case kParityOdd:
        return PARENB | PARODD;
    case kParityEven:
        return PARENB;
    case kParityMark:
        return PARENB | PARODD | kStickParity;
    case kParitySpace:
        return PARENB | kStickParity;
    default:
        return 0;
    }
}

} // namespace

void FillTermios(const LineSettings& s, termios& t) {
    t.c_iflag &= ~kInputRawMask;
    t.c_oflag &= ~tcflag_t(OPOST);
    t.c_lflag &= ~kLocalRawMask;
    t.c_cflag &= ~kFormatMask;
    t.c_cflag |= CREAD | CLOCAL | SizeFlag(s.byteSize) | ParityFlags(s.parity);
    // One and a half stop bits exist only with 5 data bits, where the UART
    // gives them for the two-stop-bit setting.
    if (s.stopBits != kStopBits1)
        t.c_cflag |= CSTOPB;
    if (s.flags & LineFlag::OutxCtsFlow)
        t.c_cflag |= CRTSCTS;
    if (s.flags & LineFlag::OutX)
        t.c_iflag |= IXON;
    if (s.flags & LineFlag::InX)
        t.c_iflag |= IXOFF;
    t.c_cc[VSTART] = cc_t(s.xonChar);
    t.c_cc[VSTOP] = cc_t(s.xoffChar);
    // The device is opened non-blocking: a read returns at once with what
    // is there, fails with EAGAIN when nothing is, and returns 0 only at the
    // end (hang-up). VMIN 0 would blur "nothing yet" and "the end".
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
}

bool TermiosKept(const termios& wanted, const termios& actual) {
    return (wanted.c_cflag & kKeptControlMask) == (actual.c_cflag & kKeptControlMask) &&
           (wanted.c_iflag & kKeptInputMask) == (actual.c_iflag & kKeptInputMask) &&
           (wanted.c_lflag & kKeptLocalMask) == (actual.c_lflag & kKeptLocalMask) &&
           (wanted.c_oflag & OPOST) == (actual.c_oflag & OPOST);
}

bool StandardSpeed(uint32_t rate, speed_t& speed) {
    for (const RateCode& r : kStandardRates) {
        if (r.rate == rate) {
            speed = r.speed;
            return true;
        }
    }
    return false;
}

} // namespace platform
