/*
 * The POSIX system tick source: CLOCK_MONOTONIC in microseconds, and nanosleep.
 */
#include "platform/Tick.h"

#include <cerrno>
#include <time.h>

namespace platform {

namespace {

constexpr uint64_t UsPerSecond = 1000000;
constexpr uint64_t NsPerUs = 1000;

// CLOCK_MONOTONIC and nanosleep, resumed when a signal cuts it short.
class SystemTicks final : public TickSource {
public:
    uint64_t NowUs() override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return uint64_t(ts.tv_sec) * UsPerSecond + uint64_t(ts.tv_nsec) / NsPerUs;
    }
    void SleepUs(uint64_t us) override {
        // Splits the wait into seconds and nanoseconds: 1500000 us gives {1, 500000000}.
        timespec left{time_t(us / UsPerSecond), long(us % UsPerSecond * NsPerUs)};
        // nanosleep writes what is still unslept into left, so a retry after EINTR sleeps only the
        // remainder.
        while (nanosleep(&left, &left) != 0 && errno == EINTR) {
        }
    }
};

} // namespace

TickSource& SystemTickSource() {
    // Built on the first call and shared by every caller.
    static SystemTicks ticks;
    return ticks;
}

} // namespace platform
