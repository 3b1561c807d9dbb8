#include "platform/TerminationSignals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// Both ends, written by the handler, read by the event loop; -1 when unset.
int pipeEnds[2] = {-1, -1};

void OnSignal(int signo) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signo);
    // Non-blocking: a full pipe already holds a signal to act on.
    [[maybe_unused]] const ssize_t n = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

void SetAction(int signo, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signo, &action, nullptr);
}

} // namespace

bool CatchTerminationSignals() {
    if (pipeEnds[0] < 0 && ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipeEnds[0] = pipeEnds[1] = -1;
        return false;
    }
    for (int signo : kSignals)
        SetAction(signo, OnSignal);
    return true;
}

int TerminationSignalFd() {
    return pipeEnds[0];
}

int TakeTerminationSignal() {
    unsigned char byte = 0;
    ssize_t n;
    do
        n = ::read(pipeEnds[0], &byte, 1);
    while (n < 0 && errno == EINTR);
    return n == 1 ? int(byte) : 0;
}

void ReleaseTerminationSignals() {
    for (int signo : kSignals)
        SetAction(signo, SIG_DFL);
}

void EndBySignal(int signo) {
    // The program has wound up in order: a core image of that (SIGQUIT's
    // default) would tell nothing and only fill the working folder.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    SetAction(signo, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signo);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signo);
}

} // namespace platform
