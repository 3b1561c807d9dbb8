#pragma once

#include "link/HostLoop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

// Priorities of a timer's worker thread, lowest to highest. Applied on a
// best-effort basis: where the system refuses a priority the timer still runs.
enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

class TThreadedTimer;
struct TTimerThreadState;

// Worker of a TThreadedTimer: sleeps until the interval has passed since the
// last tick's handler returned, hands the tick to the host's thread (the
// timer's) and waits until the tick has run there, then sleeps again. Its
// sleeps end close to their deadline (a small timer slack on this thread).
// It is stopped and started by a flag, never suspended; every start begins a
// full interval.
class TTimerThread final {
public:
    // Starts the thread idle (not ticking).
    TTimerThread(TThreadedTimer* AOwner, THostLoop& AHost, uint32_t AInterval,
                 TThreadPriority APriority);
    // Ends the loop and joins the thread.
    ~TTimerThread();
    TTimerThread(const TTimerThread&) = delete;
    TTimerThread& operator=(const TTimerThread&) = delete;

    // Takes effect from the next sleep.
    void SetInterval(uint32_t AInterval);
    // Starts or stops ticking. A change restarts the period and cancels a
    // tick already handed over; setting the current value changes nothing.
    void SetTicking(bool AOn);
    // Best effort, applied by the worker after its current tick (at once
    // when idle); a refused priority leaves the thread running as it was.
    void SetPriority(TThreadPriority APriority);
    // Ends the loop (also when it waits for a tick to run) and joins the
    // thread. Called on the timer's thread; idempotent. A tick handed over
    // and not yet run is dropped.
    void Stop();

private:
    static void Execute(std::shared_ptr<TTimerThreadState> State);
    // Runs a handed-over tick on the host's thread. It holds only the shared
    // state, so the handler may free the timer and this worker.
    static void DoTimer(const std::shared_ptr<TTimerThreadState>& State);

    std::shared_ptr<TTimerThreadState> FState;
    std::thread FThread;
};

// A timer whose period is measured by a worker thread of its own and whose
// handler runs on the host's thread (the user-interface thread, or the
// tool's loop), which the timer is given when made.
// The next period starts at the moment the handler returns, so ticks never
// overlap, a slow handler stretches the period, and a tick starts the
// interval (plus the worker's wake-up and the hand-over) after the previous
// one ended. Once the timer stops (Enabled false, Interval 0 or no OnTimer),
// no handler call runs any more, not even for a tick the worker had already
// handed over. Use the timer on the host's thread.
class TThreadedTimer {
public:
    using TNotifyEvent = std::function<void(TThreadedTimer* Sender)>;

    static constexpr bool DefaultEnabled = true;
    static constexpr uint16_t DefaultInterval = 1000; // ms
    static constexpr TThreadPriority DefaultThreadPriority = tpNormal;

    explicit TThreadedTimer(THostLoop& AHost = LinkHost());
    // Stops the worker and joins it, also when the worker waits for a tick
    // to run on this thread; may be called from within the handler.
    virtual ~TThreadedTimer();
    TThreadedTimer(const TThreadedTimer&) = delete;
    TThreadedTimer& operator=(const TThreadedTimer&) = delete;

    bool Enabled() const { return FEnabled; }
    uint16_t Interval() const { return FInterval; }
    const TNotifyEvent& OnTimer() const { return FOnTimer; }
    TThreadPriority ThreadPriority() const { return FThreadPriority; }

    void SetEnabled(bool Value);
    void SetInterval(uint16_t Value);
    void SetOnTimer(TNotifyEvent Value);
    void SetThreadPriority(TThreadPriority Value);

    // Runs the worker when Enabled is true, Interval is not 0 and OnTimer is
    // assigned, and stops it otherwise.
    void UpdateTimer();
    // Replaces the worker by a new one: the period starts again from zero.
    void Reset();

protected:
    // The tick, on the timer's thread: calls OnTimer with this timer as Sender.
    virtual void Timer();

private:
    friend class TTimerThread;

    void CreateWorker();

    THostLoop& FHost;
    bool FEnabled = DefaultEnabled;
    uint16_t FInterval = DefaultInterval;
    TNotifyEvent FOnTimer;
    TThreadPriority FThreadPriority = DefaultThreadPriority;
    std::unique_ptr<TTimerThread> FTimerThread;
};
