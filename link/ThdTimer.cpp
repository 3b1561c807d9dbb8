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
    uint32_t Interval = 0;               // ms, read at the start of each sleep
    bool Ticking = false;                // the worker sleeps and ticks
    bool Terminated = false;             // the worker loop ends
    uint64_t Epoch = 0;                  // bumped on every start and stop
    bool TickPosted = false;             // a tick waits to run on the timer's thread
    uint64_t TickEpoch = 0;              // the epoch the posted tick belongs to
    bool TickFinished = false;           // the posted tick has run (or was dropped)
    TimerClock::time_point TickReturned; // when the posted tick's handler returned
};

namespace {

// The worker's sleeps end this close to their deadline (the system's default
// allowance is 50 µs, which it uses to batch wake-ups).
constexpr uint32_t WorkerTimerSlackNs = 1000;

QThread::Priority ToQtPriority(TThreadPriority Priority) {
    switch (Priority) {
    case tpIdle:
        return QThread::IdlePriority;
    case tpLowest:
        return QThread::LowestPriority;
    case tpLower:
        return QThread::LowPriority;
    case tpNormal:
        return QThread::NormalPriority;
    case tpHigher:
        return QThread::HighPriority;
    case tpHighest:
        return QThread::HighestPriority;
    case tpTimeCritical:
        return QThread::TimeCriticalPriority;
    }
    return QThread::NormalPriority;
}

} // namespace

// --- TTimerThread ---

TTimerThread::TTimerThread(TThreadedTimer* AOwner, uint32_t AInterval, TThreadPriority APriority)
    : FOwner(AOwner), FState(std::make_shared<TTimerThreadState>()) {
    FState->Interval = AInterval;
    // Qt falls back to the inherited scheduling when the priority is refused.
    start(ToQtPriority(APriority));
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
    if (isRunning())
        setPriority(ToQtPriority(APriority));
}

void TTimerThread::Stop() {
    {
        std::lock_guard<std::mutex> lock(FState->Mutex);
        FState->Terminated = true;
    }
    FState->Wake.notify_all();
    wait();
}

void TTimerThread::Execute() {
    platform::SetThreadTimerSlack(WorkerTimerSlackNs); // best effort
    TTimerThreadState& s = *FState;
    std::unique_lock<std::mutex> lock(s.Mutex);
    // The end of the last tick that ran, and the start or stop it belongs to.
    TimerClock::time_point lastReturn;
    uint64_t lastReturnEpoch = 0;
    bool haveReturn = false;
    while (!s.Terminated) {
        s.Wake.wait(lock, [&] { return s.Terminated || s.Ticking; });
        if (s.Terminated)
            break;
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
        // This object lives on the timer's thread and outlives the loop (its
        // owner joins the thread before freeing it), so posting is safe.
        // Posting under the lock orders the event's creation before DoTimer,
        // which takes the lock first; the timer's thread never posts while
        // holding it, so this cannot deadlock.
        QMetaObject::invokeMethod(this, "DoTimer", Qt::QueuedConnection);
        s.Wake.wait(lock, [&] { return s.Terminated || s.TickFinished; });
        lastReturn = s.TickReturned;
        lastReturnEpoch = epoch;
        haveReturn = true;
    }
}

void TTimerThread::DoTimer() {
    // Own reference: the handler may free this worker's owner, and with it
    // this worker's hold on the state.
    const std::shared_ptr<TTimerThreadState> state = FState;
    bool run = false;
    {
        std::lock_guard<std::mutex> lock(state->Mutex);
        if (!state->TickPosted)
            return; // a stray call with nothing handed over
        state->TickPosted = false;
        // The timer may have stopped (or stopped and started again) since the
        // tick was handed over: then the tick is dropped.
        run = state->Ticking && !state->Terminated && state->TickEpoch == state->Epoch;
    }
    if (run) {
        FInTick = true;
        FOwner->Timer(); // may destroy FOwner; this object stays until later
        FInTick = false;
    }
    const TimerClock::time_point returned = TimerClock::now();
    {
        std::lock_guard<std::mutex> lock(state->Mutex);
        state->TickReturned = returned;
        state->TickFinished = true;
    }
    state->Wake.notify_all();
}

// --- TThreadedTimer ---

TThreadedTimer::TThreadedTimer(QObject* AOwner) : QObject(AOwner) {
    CreateWorker();
}

TThreadedTimer::~TThreadedTimer() {
    FEnabled = false;
    UpdateTimer();
    DisposeWorker(FTimerThread);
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
    DisposeWorker(FTimerThread);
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
    FTimerThread = std::make_unique<TTimerThread>(this, FInterval, FThreadPriority);
}

void TThreadedTimer::DisposeWorker(std::unique_ptr<TTimerThread>& Worker) {
    Worker->Stop();
    // A worker whose tick is running (the handler resets or frees the timer)
    // is still on the call stack: free it once control is back in the loop.
    if (Worker->InTick())
        Worker.release()->deleteLater();
    else
        Worker.reset();
}
