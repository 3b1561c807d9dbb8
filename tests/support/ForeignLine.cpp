/*
 * Opens a serial device, adds 1200 baud, canonical input and echo to its existing settings, and
 * keeps it open. Difference reads the settings back whenever it is asked, so a test can see
 * afterwards whether another program restored them.
 */
#include "ForeignLine.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

ForeignLine::ForeignLine(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    if (fd_ < 0 || tcgetattr(fd_, &t) != 0)
        return;
    t.c_lflag |= ICANON | ECHO;
    cfsetospeed(&t, B1200);
    cfsetispeed(&t, B1200);
    // The read-back is needed as well, because tcsetattr can report success after applying only
    // part of the request.
    ok_ = tcsetattr(fd_, TCSANOW, &t) == 0 && Difference().empty();
}

ForeignLine::~ForeignLine() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::string ForeignLine::Difference() const {
    termios t{};
    if (tcgetattr(fd_, &t) != 0)
        return "the line's settings cannot be read";
    std::string difference;
    if (cfgetospeed(&t) != B1200)
        difference += "not at 1200 baud; ";
    if ((t.c_lflag & (ICANON | ECHO)) != (ICANON | ECHO))
        difference += "not canonical with echo; ";
    return difference;
}
