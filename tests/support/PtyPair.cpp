/*
 * Creates a pseudo-terminal: the test keeps the master, and a program opens the slave by its path.
 * Bytes move through the master: write loops until every byte is out, read polls against one
 * deadline until it has the wanted count, and drain discards pending bytes without waiting. hangUp
 * closes only the master, and the destructor closes the master and the slave it held.
 */
#include "PtyPair.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0)
        return;
    // On any failure before the slave's name is known, the master is closed and set to -1, so ok()
    // reports false from then on.
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
        ::close(master_);
        master_ = -1;
        return;
    }
    char name[128] = {};
    if (ptsname_r(master_, name, sizeof name) != 0) {
        ::close(master_);
        master_ = -1;
        return;
    }
    slavePath_ = name;
    // Holding the slave open keeps the line from hanging up between opens
    // and lets us put it in raw mode before the program applies its own.
    keepSlave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (keepSlave_ >= 0) {
        termios t{};
        if (tcgetattr(keepSlave_, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(keepSlave_, TCSANOW, &t);
        }
    }
}

PtyPair::~PtyPair() {
    hangUp();
    if (keepSlave_ >= 0)
        ::close(keepSlave_);
}

void PtyPair::hangUp() {
    if (master_ >= 0)
        ::close(master_);
    master_ = -1;
}

bool PtyPair::write(const std::vector<uint8_t>& bytes) const {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        // A write interrupted by a signal is retried; zero or an error ends with false, possibly
        // after part of the bytes went out.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

std::vector<uint8_t> PtyPair::read(size_t want, int timeoutMs) const {
    std::vector<uint8_t> out;
    // One deadline covers the whole read: each poll waits only the time left, so several partial
    // reads never add up to more than timeoutMs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out.size() < want) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            break;
        pollfd p{master_, POLLIN, 0};
        int r = ::poll(&p, 1, int(left));
        if (r < 0 && errno == EINTR)
            continue;
        // A poll time-out, an error, or an event without readable data ends the read with what
        // arrived so far, which may be fewer than want bytes.
        if (r <= 0 || !(p.revents & POLLIN))
            break;
        uint8_t buf[256];
        // Asks for at most the bytes still missing, so nothing beyond want is taken off the line
        // for a later read.
        ssize_t n = ::read(master_, buf, std::min(sizeof buf, want - out.size()));
        if (n <= 0)
            break;
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

void PtyPair::drain() const {
    uint8_t buf[256];
    pollfd p{master_, POLLIN, 0};
    // With a zero time-out the loop ends as soon as nothing more is waiting; it never blocks.
    while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
        if (::read(master_, buf, sizeof buf) <= 0)
            break;
    }
}
