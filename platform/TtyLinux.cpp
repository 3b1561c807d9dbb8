/*
 * Linux tty calls made through termios2 ioctls: any rate set and read through BOTHER, the whole
 * termios2 copied into and out of SavedTty's byte buffer, and the serial driver's low-latency flag
 * turned on.
 */
#include "platform/TtyLinux.h"

// <asm/termbits.h> gives the termios2 layout with free input and output
// rates; it must not meet <termios.h> in one file.
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <cstring>
#include <linux/serial.h>
#include <sys/ioctl.h>

namespace platform {

bool SetTtyRate(int fd, uint32_t rate) {
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0)
        return false;
    // Clears the output rate bits and the input rate bits above IBSHIFT; BOTHER then makes the
    // driver take c_ispeed and c_ospeed as plain numbers.
    t.c_cflag &= ~tcflag_t(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = rate;
    t.c_ospeed = rate;
    return ioctl(fd, TCSETS2, &t) == 0;
}

bool GetTtyRate(int fd, uint32_t& rate) {
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0)
        return false;
    rate = t.c_ospeed;
    return true;
}

// Keeps the memcpy calls below within SavedTty::raw.
static_assert(sizeof(struct termios2) <= SavedTty::kSize, "SavedTty holds a termios2");

bool SaveTty(int fd, SavedTty& saved) {
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0)
        return false;
    std::memcpy(saved.raw, &t, sizeof t);
    return true;
}

bool RestoreTty(int fd, const SavedTty& saved) {
    struct termios2 t {};
    // Copies back exactly the bytes SaveTty stored, so saved should come from a successful
    // SaveTty.
    std::memcpy(&t, saved.raw, sizeof t);
    return ioctl(fd, TCSETS2, &t) == 0;
}

bool RequestTtyLowLatency(int fd) {
    serial_struct s{};
    if (ioctl(fd, TIOCGSERIAL, &s) != 0)
        return false;
    // Already on: true without writing the flags back.
    if (s.flags & ASYNC_LOW_LATENCY)
        return true;
    s.flags |= ASYNC_LOW_LATENCY;
    return ioctl(fd, TIOCSSERIAL, &s) == 0;
}

} // namespace platform
