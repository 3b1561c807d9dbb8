/*
 * Implements a loop built on a mutex and a condition variable. Post queues calls from any thread,
 * timers register in a shared list, and only the thread inside ProcessEvents or RunUntil runs
 * them. RunOne takes one posted call first, else the earliest due timer, else sleeps until the
 * next due time, the deadline or a post. Each call runs with the lock released. LinkHost hands out
 * the installed host, or this loop's single instance.
 */
#include "link/LoopHost.h"

#include <algorithm>
#include <atomic>

class TLoopHost::Timer final : public THostTimer {
public:
    Timer(TLoopHost& loop, std::function<void()> onTimeout)
        : loop_(loop), onTimeout_(std::move(onTimeout)) {}
    // Removing the entry on destruction leaves the loop with no pointer to the freed timer.
    ~Timer() override { Stop(); }
    void Start(uint32_t intervalMs) override {
        intervalMs_ = intervalMs;
        active_ = true;
        // Arm restarts the period from now, even when the timer is already armed.
        loop_.Arm(this, intervalMs);
    }
    void Stop() override {
        active_ = false;
        loop_.Disarm(this);
    }
    bool Active() const override { return active_; }

private:
    friend class TLoopHost;
    TLoopHost& loop_;
    std::function<void()> onTimeout_;
    uint32_t intervalMs_ = 0;
    bool active_ = false; // used on the host's thread only
};

TLoopHost::~TLoopHost() = default;

void TLoopHost::Post(std::function<void()> call) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        posted_.push_back(std::move(call));
    }
    wake_.notify_all();
}

std::unique_ptr<THostTimer> TLoopHost::MakeTimer(std::function<void()> onTimeout) {
    return std::make_unique<Timer>(*this, std::move(onTimeout));
}

void TLoopHost::Arm(Timer* timer, uint32_t intervalMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Clock::time_point due = Clock::now() + std::chrono::milliseconds(intervalMs);
    // Re-arming moves the existing due time instead of adding a second entry, so each timer has at
    // most one entry.
    for (TimerEntry& entry : timers_)
        if (entry.timer == timer) {
            entry.due = due;
            return;
        }
    timers_.push_back({timer, due});
}

void TLoopHost::Disarm(Timer* timer) {
    std::lock_guard<std::mutex> lock(mutex_);
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                 [timer](const TimerEntry& e) { return e.timer == timer; }),
                  timers_.end());
}

bool TLoopHost::RunOne(Clock::time_point until) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // Posted calls go before due timers, in the order they were posted.
        if (!posted_.empty()) {
            std::function<void()> call = std::move(posted_.front());
            posted_.pop_front();
            lock.unlock();
            call();
            return true;
        }
        const Clock::time_point now = Clock::now();
        auto next = std::min_element(
            timers_.begin(), timers_.end(),
            [](const TimerEntry& a, const TimerEntry& b) { return a.due < b.due; });
        if (next != timers_.end() && next->due <= now) {
            Timer* timer = next->timer;
            // The next period counts from now: a late loop never runs a
            // timer twice in a row to catch up.
            next->due = now + std::chrono::milliseconds(timer->intervalMs_);
            // The lock is released before the callback because Start and Stop lock the same
            // non-recursive mutex.
            lock.unlock();
            timer->onTimeout_(); // may stop or free the timer
            return true;
        }
        if (now >= until)
            return false;
        const Clock::time_point wakeAt =
            next != timers_.end() && next->due < until ? next->due : until;
        // Wakes at the earlier of the next due time and the deadline, or on a post. Everything is
        // re-checked after any wake, spurious ones included.
        wake_.wait_until(lock, wakeAt);
    }
}

void TLoopHost::ProcessEvents(Clock::time_point until) {
    while (RunOne(until)) {
    }
}

void TLoopHost::ProcessEventsForMs(uint32_t ms) {
    ProcessEvents(Clock::now() + std::chrono::milliseconds(ms));
}

bool TLoopHost::RunUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done())
        if (!RunOne(until))
            return done();
    return true;
}

TLoopHost& StandardLinkHost() {
    // A function-local static is built on first use, and its initialisation is thread-safe.
    static TLoopHost host;
    return host;
}

namespace {
// Release on store and acquire on load let a thread that loads the installed host also see its
// construction.
std::atomic<THostLoop*> installedHost{nullptr};
} // namespace

THostLoop& LinkHost() {
    THostLoop* host = installedHost.load(std::memory_order_acquire);
    return host ? *host : StandardLinkHost();
}

void SetLinkHost(THostLoop* host) {
    installedHost.store(host, std::memory_order_release);
}
