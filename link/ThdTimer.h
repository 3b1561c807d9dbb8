#pragma once

#include <QObject>
#include <QThread>

#include <cstdint>
#include <functional>
#include <memory>

// Priorities of a timer's worker thread, lowest to highest. Applied on a
// best-effort basis: where the system refuses a priority the timer still runs.
enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

class TThreadedTimer;
struct TTimerThreadState;

// Worker of a TThreadedTimer: sleeps until the interval has passed since the
// last tick's handler returned, hands the tick to the thread the timer lives
// on and waits until the tick has run there, then sleeps again. Its sleeps
// end close to their deadline (a small timer slack on this thread). It is
// stopped and started by a flag, never suspended; every start begins a full
// interval. The object itself lives on the timer's thread, so the queued
// DoTimer runs there.
class TTimerThread final : public QThread {
    Q_OBJECT

public:
    // Starts the thread idle (not ticking).
    TTimerThread(TThreadedTimer* AOwner, uint32_t AInterval, TThreadPriority APriority);
    // Ends the loop and joins the thread.
    ~TTimerThread() override;

    // Takes effect from the next sleep.
    void SetInterval(uint32_t AInterval);
    // Starts or stops ticking. A change restarts the period and cancels a
    // tick already handed over; setting the current value changes nothing.
    void SetTicking(bool AOn);
    // Best effort; a refused priority leaves the thread running as it was.
    void SetPriority(TThreadPriority APriority);
    // Ends the loop (also when it waits for a tick to run) and joins the
    // thread. Called on the timer's thread; idempotent.
    void Stop();
    // True while DoTimer is calling the owner's handler.
    bool InTick() const { return FInTick; }

protected:
    void run() override { Execute(); }

private slots:
    void DoTimer();

private:
    void Execute();

    TThreadedTimer* FOwner; // not owned
    std::shared_ptr<TTimerThreadState> FState;
    bool FInTick = false;
};

// A timer whose period is measured by a worker thread of its own and whose
// handler runs on the thread the timer lives on (the user-interface thread).
// The next period starts at the moment the handler returns, so ticks never
// overlap, a slow handler stretches the period, and a tick starts the
// interval (plus the worker's wake-up and the hand-over) after the previous
// one ended. Once the timer stops (Enabled false, Interval 0 or no OnTimer),
// no handler call runs any more, not even for a tick the worker had already
// handed over. Use the timer on the thread it was created on.
class TThreadedTimer : public QObject {
    Q_OBJECT

public:
    using TNotifyEvent = std::function<void(TThreadedTimer* Sender)>;

    static constexpr bool DefaultEnabled = true;
    static constexpr uint16_t DefaultInterval = 1000; // ms
    static constexpr TThreadPriority DefaultThreadPriority = tpNormal;

    explicit TThreadedTimer(QObject* AOwner = nullptr);
    // Stops the worker and joins it, also when the worker waits for a tick
    // to run on this thread; may be called from within the handler.
    ~TThreadedTimer() override;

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

    static void DisposeWorker(std::unique_ptr<TTimerThread>& Worker);
    void CreateWorker();

    bool FEnabled = DefaultEnabled;
    uint16_t FInterval = DefaultInterval;
    TNotifyEvent FOnTimer;
    TThreadPriority FThreadPriority = DefaultThreadPriority;
    std::unique_ptr<TTimerThread> FTimerThread;
};
