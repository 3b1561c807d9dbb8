/*
 * Routes every clock read and sleep through one replaceable source, falling back to the system
 * clock while no source is set.
 */
#include "platform/Tick.h"

#include "platform/Deadline.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<TickSource*> source{nullptr};
} // namespace

TickSource& Ticks() {
    TickSource* s = source.load(std::memory_order_acquire);
    return s ? *s : SystemTickSource();
}

void SetTickSource(TickSource* s) {
    source.store(s, std::memory_order_release);
}

uint32_t TickCount() {
    // Truncated to 32 bits, so the tick wraps after 2^32 ms (about 49.7 days).
    return uint32_t(Ticks().NowUs() / Deadline::UsPerMs);
}

void SleepMs(uint32_t ms) {
    Ticks().SleepUs(uint64_t(ms) * Deadline::UsPerMs);
}

Deadline Deadline::InUs(uint64_t us) {
    return Deadline(Ticks().NowUs() + us);
}

uint64_t Deadline::LeftUs() const {
    const uint64_t now = Ticks().NowUs();
    // A deadline already passed gives 0 instead of a wrapped unsigned difference.
    return now >= atUs_ ? 0 : atUs_ - now;
}

} // namespace platform
