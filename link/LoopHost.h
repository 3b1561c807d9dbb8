#pragma once

#include "link/HostLoop.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

// A host loop of the standard library alone, for a program without windows:
// calls posted from any thread and timers, run by whichever thread calls
// ProcessEvents (the host's thread). Nothing runs in between: the host
// decides when its loop turns.
class TLoopHost final : public THostLoop {
public:
    using Clock = std::chrono::steady_clock;

    TLoopHost() = default;
    ~TLoopHost() override;
    TLoopHost(const TLoopHost&) = delete;
    TLoopHost& operator=(const TLoopHost&) = delete;

    void Post(std::function<void()> call) override;
    std::unique_ptr<THostTimer> MakeTimer(std::function<void()> onTimeout) override;

    // Runs posted calls and due timers until the deadline; sleeps while
    // nothing is due and wakes at once for a post.
    void ProcessEvents(Clock::time_point until);
    void ProcessEventsForMs(uint32_t ms);
    // Runs the loop until done() is true (looked at after every call and
    // timer) or timeoutMs has passed; returns done().
    bool RunUntil(const std::function<bool()>& done, uint32_t timeoutMs);

private:
    class Timer;
    struct TimerEntry {
        Timer* timer;
        Clock::time_point due;
    };
    // One call or timer that is due, run without the lock; false when
    // nothing is due before until (after waiting for it).
    bool RunOne(Clock::time_point until);
    void Arm(Timer* timer, uint32_t intervalMs);
    void Disarm(Timer* timer);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> posted_;
    std::vector<TimerEntry> timers_; // the armed ones
};

// The standard loop the link's components use where no host was put in
// place (one per process; run by the thread that owns the components).
TLoopHost& StandardLinkHost();
