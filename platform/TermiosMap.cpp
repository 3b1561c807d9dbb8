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

} // namespace platform
