#include "link/ThdTimer.h"

#include "platform/ThreadTiming.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

using TimerClock = std::chrono::steady_clock;

// Everything the worker and the ticks it hands over share. A tick holds its
// own reference, so it stays valid when the handler frees the timer.
struct TTimerThreadState {
    std::mutex Mutex;
    std::condition_variable Wake;        // any change below
    TThreadedTimer* Owner = nullptr;     // cleared by Stop; used on the host's thread
    THostLoop* Host = nullptr;           // where ticks are handed over
    uint32_t Interval = 0;               // ms, read at the start of each sleep
    TThreadPriority Priority = tpNormal; // wanted for the worker
    bool PriorityChanged = true;         // the worker has yet to apply it
    bool Ticking = false;                // the worker sleeps and ticks
    bool Terminated = false;             // the worker loop ends
    uint64_t Epoch = 0;                  // bumped on every start and stop
    bool TickPosted = false;             // a tick waits to run on the host's thread
    uint64_t TickEpoch = 0;              // the epoch the posted tick belongs to
    bool TickFinished = false;           // the posted tick has run (or was dropped)
    TimerClock::time_point TickReturned; // when the posted tick's handler returned
};

namespace {

// The worker's sleeps end this close to their deadline (the system's default
// allowance is 50 µs, which it uses to batch wake-ups).
constexpr uint32_t WorkerTimerSlackNs = 1000;

platform::ThreadLevel ToThreadLevel(TThreadPriority Priority) {
    switch (Priority) {
    case tpIdle:
        return platform::ThreadLevel::Idle;
    case tpLowest:
        return platform::ThreadLevel::Lowest;
    case tpLower:
        return platform::ThreadLevel::Lower;
    case tpNormal:
        return platform::ThreadLevel::Normal;
    case tpHigher:
        return platform::ThreadLevel::Higher;
    case tpHighest:
        return platform::ThreadLevel::Highest;
    case tpTimeCritical:
        return platform::ThreadLevel::TimeCritical;
    }
    return platform::ThreadLevel::Normal;
}

} // namespace

// --- TTimerThread ---

TTimerThread::TTimerThread(TThreadedTimer* AOwner, THostLoop& AHost, uint32_t AInterval,
                           TThreadPriority APriority)
    : FState(std::make_shared<TTimerThreadState>()) {
    FState->Owner = AOwner;
    FState->Host = &AHost;
    FState->Interval = AInterval;
    FState->Priority = APriority;
    FThread = std::thread(&TTimerThread::Execute, FState);
}

TTimerThread::~TTimerThread() {
    Stop();
}

void TTimerThread::SetInterval(uint32_t AInterval) {
    std::lock_guard<std::mutex> lock(FState->Mutex);
    FState->Interval = AInterval;
}

void TTimerThread::SetTicking(bool AOn) {
    {
        std::lock_guard<std::mutex> lock(FState->Mutex);
        if (FState->Ticking == AOn)
            return;
        FState->Ticking = AOn;
        ++FState->Epoch;
    }
    FState->Wake.notify_all();
}

void TTimerThread::SetPriority(TThreadPriority APriority) {
    {
        std::lock_guard<std::mutex> lock(FState->Mutex);
        FState->Priority = APriority;
        FState->PriorityChanged = true;
    }
    FState->Wake.notify_all();
}

void TTimerThread::Stop() {
    {
        std::lock_guard<std::mutex> lock(FState->Mutex);
        FState->Terminated = true;
        FState->Owner = nullptr;
    }
    FState->Wake.notify_all();
    // The worker never waits for the host's thread once terminated, so this
    // join ends also when called from within a tick.
    if (FThread.joinable())
        FThread.join();
}

void TTimerThread::Execute(std::shared_ptr<TTimerThreadState> State) {
    platform::SetThreadTimerSlack(WorkerTimerSlackNs); // best effort
    TTimerThreadState& s = *State;
    std::unique_lock<std::mutex> lock(s.Mutex);
    // The end of the last tick that ran, and the start or stop it belongs to.
    TimerClock::time_point lastReturn;
    uint64_t lastReturnEpoch = 0;
    bool haveReturn = false;
    while (!s.Terminated) {
        if (s.PriorityChanged) {
            s.PriorityChanged = false;
            platform::SetThreadLevel(ToThreadLevel(s.Priority)); // best effort
        }
        s.Wake.wait(lock, [&] { return s.Terminated || s.Ticking || s.PriorityChanged; });
        if (s.Terminated)
            break;
        if (!s.Ticking)
            continue;
        const uint64_t epoch = s.Epoch;
        // The period runs from the moment the last handler returned, not from
        // this thread's wake-up after it: the far end then never gets a
        // request sooner than the interval after the last exchange, and no
        // later than the wake-up allows. A fresh start sleeps a full interval.
        const TimerClock::time_point from =
            haveReturn && lastReturnEpoch == epoch ? lastReturn : TimerClock::now();
        const TimerClock::time_point due = from + std::chrono::milliseconds(s.Interval);
        // A stop, a restart or the end cuts the sleep short; the loop then
        // begins again from the top (a new start sleeps a full interval).
        // The wait is on an absolute deadline of the monotonic clock.
        if (s.Wake.wait_until(lock, due, [&] { return s.Terminated || s.Epoch != epoch; }))
            continue;
        s.TickPosted = true;
        s.TickEpoch = epoch;
        s.TickFinished = false;
        // The hand-over is ordered by TickPosted, set under the lock, which
        // DoTimer takes first. The post itself goes out with the lock let
        // go: the host's thread, woken by it, then takes the lock at once
        // instead of waiting until this thread sleeps (one wake-up less a
        // tick). A stop or the end in between is seen by DoTimer (the epoch)
        // and by the wait below.
        lock.unlock();
        s.Host->Post([State] { DoTimer(State); });
        lock.lock();
        s.Wake.wait(lock, [&] { return s.Terminated || s.TickFinished; });
        lastReturn = s.TickReturned;
        lastReturnEpoch = epoch;
        haveReturn = true;
    }
}

void TTimerThread::DoTimer(const std::shared_ptr<TTimerThreadState>& State) {
    TThreadedTimer* owner = nullptr;
    {
        std::lock_guard<std::mutex> lock(State->Mutex);
        if (!State->TickPosted)
            return; // a stray call with nothing handed over
        State->TickPosted = false;
        // The timer may have stopped (or stopped and started again) since the
        // tick was handed over: then the tick is dropped.
        if (State->Ticking && !State->Terminated && State->TickEpoch == State->Epoch)
            owner = State->Owner;
    }
    if (owner)
        owner->Timer(); // may free the owner and its worker; State stays
    const TimerClock::time_point returned = TimerClock::now();
    {
        std::lock_guard<std::mutex> lock(State->Mutex);
        State->TickReturned = returned;
        State->TickFinished = true;
    }
    State->Wake.notify_all();
}

// --- TThreadedTimer ---

TThreadedTimer::TThreadedTimer(THostLoop& AHost) : FHost(AHost) {
    CreateWorker();
}

TThreadedTimer::~TThreadedTimer() {
    FEnabled = false;
    UpdateTimer();
    FTimerThread.reset();
}

void TThreadedTimer::SetEnabled(bool Value) {
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    UpdateTimer();
}

void TThreadedTimer::SetInterval(uint16_t Value) {
    if (Value == FInterval)
        return;
    FInterval = Value;
    FTimerThread->SetInterval(Value);
    UpdateTimer();
}

void TThreadedTimer::SetOnTimer(TNotifyEvent Value) {
    FOnTimer = std::move(Value);
    UpdateTimer();
}

void TThreadedTimer::SetThreadPriority(TThreadPriority Value) {
    if (Value == FThreadPriority)
        return;
    FThreadPriority = Value;
    FTimerThread->SetPriority(Value);
    UpdateTimer();
}

void TThreadedTimer::UpdateTimer() {
    FTimerThread->SetTicking(FEnabled && FInterval != 0 && FOnTimer);
}

void TThreadedTimer::Reset() {
    FTimerThread.reset();
    CreateWorker();
    UpdateTimer();
}

void TThreadedTimer::Timer() {
    // A copy, so that a handler which frees this timer keeps running.
    const TNotifyEvent handler = FOnTimer;
    if (handler)
        handler(this);
}

void TThreadedTimer::CreateWorker() {
    FTimerThread = std::make_unique<TTimerThread>(this, FHost, FInterval, FThreadPriority);
}
