/*
 * Blocks SIGINT, SIGTERM and SIGHUP on the constructing thread and takes them one at a time with
 * sigtimedwait, so none can interrupt a poll. Wait returns true once one arrives, and stop_ then
 * stays set. The destructor drains any still pending before restoring the earlier mask.
 */
#include "platform/StopSignals.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <pthread.h>
#include <time.h>

namespace platform {

namespace {

constexpr int64_t MsPerSecond = 1000;
constexpr long NsPerMs = 1000000;

} // namespace

struct StopSignals::State {
    sigset_t signals;
    // The mask from before construction, put back by the destructor.
    sigset_t previous;
};

StopSignals::StopSignals() : state_(std::make_unique<State>()) {
    sigemptyset(&state_->signals);
    sigaddset(&state_->signals, SIGINT);
    sigaddset(&state_->signals, SIGTERM);
    sigaddset(&state_->signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &state_->signals, &state_->previous);
}

StopSignals::~StopSignals() {
    // A stop that came late stays taken: nothing is left pending to end
    // the program once the signals are let through again.
    const timespec none{0, 0};
    while (sigtimedwait(&state_->signals, nullptr, &none) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &state_->previous, nullptr);
}

bool StopSignals::Wait(int64_t ms) {
    using Clock = std::chrono::steady_clock;
    // A negative ms counts as zero, so Wait only checks for a pending stop.
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
    while (!stop_) {
        const int64_t left =
            std::chrono::duration_cast<std::chrono::nanoseconds>(end - Clock::now()).count();
        const int64_t nsPerSecond = MsPerSecond * NsPerMs;
        // Splits the nanoseconds left into seconds and nanoseconds: 1500 ms left gives {1,
        // 500000000}. A passed end gives {0, 0}, which only polls.
        const timespec wait{left > 0 ? time_t(left / nsPerSecond) : 0,
                            left > 0 ? long(left % nsPerSecond) : 0};
        // After EINTR the loop recomputes the time left, so the wait keeps its end.
        if (sigtimedwait(&state_->signals, nullptr, &wait) > 0)
            stop_ = true;
        else if (errno != EINTR)
            break; // EAGAIN: the time ran out
    }
    return stop_;
}

void IgnoreBrokenPipe() {
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace platform
