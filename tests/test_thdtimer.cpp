// The threaded timer against real time. Bounds are generous: lower bounds
// that the timer must meet by construction (a sleep is never shorter than the
// interval), and counts or orderings instead of tight absolute times.
#include "link/LoopHost.h"
#include "link/ThdTimer.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

constexpr int WaitLimitMs = 5000; // for things that should happen soon
constexpr int QuietMs = 300;      // watched to see that nothing happens
constexpr int BlockOwnerMs = 300; // owner thread busy; the worker hands a tick over
constexpr Ms ClockSlack = Ms(1);  // rounding between the worker's and the test's clock reads

// Records the handler calls of one timer.
struct TickLog {
    std::vector<Clock::time_point> Starts;
    std::vector<Clock::time_point> Ends; // after the handler's own work
    int Active = 0;
    int MaxActive = 0;
    bool OffThread = false;
    std::thread::id Home = std::this_thread::get_id(); // the host's thread
    Ms HandlerTime{0};
    std::function<void(TThreadedTimer*)> Extra; // runs inside the handler, after recording

    int Count() const { return int(Starts.size()); }

    TThreadedTimer::TNotifyEvent Handler() {
        return [this](TThreadedTimer* sender) {
            Starts.push_back(Clock::now());
            if (std::this_thread::get_id() != Home)
                OffThread = true;
            MaxActive = std::max(MaxActive, ++Active);
            if (HandlerTime.count() > 0)
                std::this_thread::sleep_for(HandlerTime);
            Ends.push_back(Clock::now());
            --Active;
            if (Extra)
                Extra(sender);
        };
    }

    // Handler starts later than the time point.
    std::vector<Clock::time_point> After(Clock::time_point t) const {
        std::vector<Clock::time_point> later;
        for (auto s : Starts)
            if (s > t)
                later.push_back(s);
        return later;
    }
};

bool WaitForTicks(const TickLog& log, int count) {
    return QTest::qWaitFor([&] { return log.Count() >= count; }, WaitLimitMs);
}

// Keeps the owner's thread busy without running its event loop, long enough
// for the worker to hand a tick over and wait for it.
void BlockOwner() {
    std::this_thread::sleep_for(Ms(BlockOwnerMs));
}

TEST(ThreadedTimer, DefaultsAreIdle) {
    TThreadedTimer timer;
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 1000);
    EXPECT_EQ(timer.ThreadPriority(), tpNormal);
    EXPECT_FALSE(timer.OnTimer());
}

// --- The documented edge cases, one row each ---

struct EdgeCase {
    const char* Name;
    std::function<void(TThreadedTimer&, TickLog&)> Run;
};
void PrintTo(const EdgeCase& c, std::ostream* os) {
    *os << c.Name;
}

class ThreadedTimerEdge : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(ThreadedTimerEdge, Behaves) {
    TThreadedTimer timer;
    TickLog log;
    GetParam().Run(timer, log);
    EXPECT_EQ(log.MaxActive, 1 - (log.Count() == 0)) << "ticks overlapped";
    EXPECT_FALSE(log.OffThread) << "handler ran off the timer's thread";
}

const EdgeCase EdgeCases[] = {
    {"NoTickUntilOnTimerAssigned",
     [](TThreadedTimer& t, TickLog& log) {
         t.SetInterval(20);
         QTest::qWait(QuietMs);
         EXPECT_EQ(log.Count(), 0);
         t.SetOnTimer(log.Handler()); // Enabled is already true
         EXPECT_TRUE(WaitForTicks(log, 2));
     }},
    {"IntervalZeroStopsAndPositiveResumes",
     [](TThreadedTimer& t, TickLog& log) {
         t.SetInterval(20);
         t.SetOnTimer(log.Handler());
         ASSERT_TRUE(WaitForTicks(log, 2));
         t.SetInterval(0);
         const int stopped = log.Count();
         QTest::qWait(QuietMs);
         EXPECT_EQ(log.Count(), stopped);
         t.SetInterval(20);
         EXPECT_TRUE(WaitForTicks(log, stopped + 2));
     }},
    // Restarting the period on every call would starve the timer completely.
    {"SettingEnabledToItsValueKeepsThePeriod",
     [](TThreadedTimer& t, TickLog& log) {
         t.SetInterval(100);
         t.SetOnTimer(log.Handler());
         const Clock::time_point end = Clock::now() + Ms(1000);
         while (Clock::now() < end) {
             t.SetEnabled(true);
             QTest::qWait(10);
         }
         EXPECT_GE(log.Count(), 3);
     }},
    {"SlowHandlerStretchesThePeriod",
     [](TThreadedTimer& t, TickLog& log) {
         log.HandlerTime = Ms(80);
         t.SetInterval(50);
         t.SetOnTimer(log.Handler());
         ASSERT_TRUE(WaitForTicks(log, 5));
         for (size_t i = 1; i < log.Starts.size(); ++i)
             EXPECT_GE(log.Starts[i] - log.Starts[i - 1], Ms(130) - ClockSlack) << "tick " << i;
     }},
    // The next tick starts the interval after the handler returned, never
    // sooner, and not the interval after some later moment: with a 30 ms
    // handler and 50 ms, starts come about 80 ms apart.
    {"PeriodRunsFromTheHandlersReturn",
     [](TThreadedTimer& t, TickLog& log) {
         log.HandlerTime = Ms(30);
         t.SetInterval(50);
         t.SetOnTimer(log.Handler());
         ASSERT_TRUE(WaitForTicks(log, 8));
         t.SetEnabled(false);
         std::vector<Clock::duration> apart;
         for (size_t i = 1; i < log.Starts.size(); ++i) {
             EXPECT_GE(log.Starts[i] - log.Ends[i - 1], Ms(50) - ClockSlack) << "tick " << i;
             apart.push_back(log.Starts[i] - log.Starts[i - 1]);
         }
         std::sort(apart.begin(), apart.end());
         EXPECT_LT(apart[apart.size() / 2], Ms(80) * 3 / 2) << "median period";
     }},
    // The worker waits for each tick, so a busy owner gets one tick, not a backlog.
    {"BusyOwnerGetsNoBacklog",
     [](TThreadedTimer& t, TickLog& log) {
         t.SetInterval(10);
         t.SetOnTimer(log.Handler());
         ASSERT_TRUE(WaitForTicks(log, 1));
         BlockOwner();
         const int before = log.Count();
         QCoreApplication::processEvents();
         EXPECT_LE(log.Count() - before, 1);
     }},
    {"IntervalChangeAppliesFromTheNextSleep",
     [](TThreadedTimer& t, TickLog& log) {
         const Clock::time_point start = Clock::now();
         t.SetInterval(400);
         t.SetOnTimer(log.Handler());
         QTest::qWait(50);
         t.SetInterval(20);
         ASSERT_TRUE(WaitForTicks(log, 3));
         EXPECT_GE(log.Starts[0] - start, Ms(400) - ClockSlack) << "running sleep was cut";
         EXPECT_LT(log.Starts[2] - log.Starts[1], Ms(400)) << "new interval not applied";
     }},
    {"ResetRestartsThePeriod",
     [](TThreadedTimer& t, TickLog& log) {
         t.SetInterval(300);
         t.SetOnTimer(log.Handler());
         QTest::qWait(200);
         const Clock::time_point reset = Clock::now();
         t.Reset();
         ASSERT_TRUE(QTest::qWaitFor([&] { return !log.After(reset).empty(); }, WaitLimitMs));
         EXPECT_GE(log.After(reset).front() - reset, Ms(300) - ClockSlack);
         const int afterReset = log.Count();
         EXPECT_TRUE(WaitForTicks(log, afterReset + 1)) << "no ticks after the first";
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, ThreadedTimerEdge, ::testing::ValuesIn(EdgeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// --- Stopping while a tick is already handed over ---

struct StopCase {
    const char* Name;
    std::function<void(TThreadedTimer&)> Stop;
    bool StartsAgain; // the action leaves the timer running
};
void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.Name;
}

class ThreadedTimerStop : public ::testing::TestWithParam<StopCase> {};

// The owner's thread is kept busy while the worker hands a tick over; the
// stop then comes before that tick can run. The tick must be dropped.
TEST_P(ThreadedTimerStop, DropsTickAlreadyHandedOver) {
    constexpr int interval = 50;
    TThreadedTimer timer;
    TickLog log;
    timer.SetInterval(interval);
    timer.SetOnTimer(log.Handler());
    ASSERT_TRUE(WaitForTicks(log, 1));
    BlockOwner();
    const Clock::time_point stop = Clock::now();
    GetParam().Stop(timer);
    const int stopped = log.Count();
    if (!GetParam().StartsAgain) {
        QTest::qWait(QuietMs);
        EXPECT_EQ(log.Count(), stopped);
        return;
    }
    // Started again: the first tick comes a full interval after the restart.
    ASSERT_TRUE(WaitForTicks(log, stopped + 1));
    EXPECT_GE(log.After(stop).front() - stop, Ms(interval) - ClockSlack);
}

const StopCase StopCases[] = {
    {"EnabledFalse", [](TThreadedTimer& t) { t.SetEnabled(false); }, false},
    {"IntervalZero", [](TThreadedTimer& t) { t.SetInterval(0); }, false},
    {"OnTimerCleared", [](TThreadedTimer& t) { t.SetOnTimer(nullptr); }, false},
    {"EnabledFalseThenTrue",
     [](TThreadedTimer& t) {
         t.SetEnabled(false);
         t.SetEnabled(true);
     },
     true},
    {"Reset", [](TThreadedTimer& t) { t.Reset(); }, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, ThreadedTimerStop, ::testing::ValuesIn(StopCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The handler itself stops the timer: no further call, and the worker is not
// left waiting (a later start works).
TEST(ThreadedTimer, HandlerCanStopAndRestartItsTimer) {
    TThreadedTimer timer;
    TickLog log;
    log.Extra = [](TThreadedTimer* t) { t->SetEnabled(false); };
    timer.SetInterval(10);
    timer.SetOnTimer(log.Handler());
    ASSERT_TRUE(WaitForTicks(log, 1));
    QTest::qWait(QuietMs);
    EXPECT_EQ(log.Count(), 1);
    log.Extra = nullptr;
    timer.SetEnabled(true);
    EXPECT_TRUE(WaitForTicks(log, 3));
}

// --- Destruction on the owner's thread ---

struct DestroyCase {
    const char* Name;
    uint16_t Interval;
    bool InsideHandler; // the first handler call destroys the timer
    bool OwnerBusy;     // a tick is handed over and waits when the timer is destroyed
};
void PrintTo(const DestroyCase& c, std::ostream* os) {
    *os << c.Name;
}

class ThreadedTimerDestroy : public ::testing::TestWithParam<DestroyCase> {};

// Must not deadlock with a worker that waits for this thread, must not run
// the handler afterwards, and must not wait out a long sleep.
TEST_P(ThreadedTimerDestroy, IsPromptAndFinal) {
    const DestroyCase& c = GetParam();
    TickLog log;
    auto* timer = new TThreadedTimer;
    if (c.InsideHandler)
        log.Extra = [&timer](TThreadedTimer* t) {
            delete t;
            timer = nullptr;
        };
    timer->SetInterval(c.Interval);
    timer->SetOnTimer(log.Handler());
    if (c.InsideHandler) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return timer == nullptr; }, WaitLimitMs));
    } else {
        QTest::qWait(50);
        if (c.OwnerBusy)
            BlockOwner();
        const Clock::time_point start = Clock::now();
        delete timer;
        EXPECT_LT(Clock::now() - start, Ms(WaitLimitMs));
    }
    const int destroyed = log.Count();
    QTest::qWait(QuietMs);
    EXPECT_EQ(log.Count(), destroyed);
}

const DestroyCase DestroyCases[] = {
    {"WhileSleeping", 60000, false, false},
    {"WhileTickWaitsForOwner", 10, false, true},
    {"InsideItsOwnHandler", 10, true, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, ThreadedTimerDestroy, ::testing::ValuesIn(DestroyCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ThreadedTimer, ResetInsideItsOwnHandlerKeepsTicking) {
    TThreadedTimer timer;
    TickLog log;
    log.Extra = [](TThreadedTimer* t) { t->Reset(); };
    timer.SetInterval(10);
    timer.SetOnTimer(log.Handler());
    EXPECT_TRUE(WaitForTicks(log, 3));
    EXPECT_EQ(log.MaxActive, 1);
}

// A timer given the standard loop ticks only while that loop turns, on the
// thread that turns it, one tick at a time, and the period still runs from
// the end of the last handler.
TEST(ThreadedTimer, TicksOnTheHostItIsGiven) {
    TLoopHost host;
    TickLog log;
    TThreadedTimer timer(host);
    log.HandlerTime = Ms(20);
    timer.SetInterval(10);
    timer.SetOnTimer(log.Handler());
    BlockOwner(); // the loop does not turn: nothing runs
    EXPECT_EQ(log.Count(), 0);
    ASSERT_TRUE(host.RunUntil([&] { return log.Count() >= 4; }, WaitLimitMs));
    EXPECT_FALSE(log.OffThread);
    EXPECT_EQ(log.MaxActive, 1);
    for (int k = 1; k < log.Count(); ++k)
        EXPECT_GE(log.Starts[k] - log.Ends[k - 1], Ms(10) - ClockSlack) << "tick " << k;
    timer.SetEnabled(false);
    const int stopped = log.Count();
    host.ProcessEventsForMs(QuietMs);
    EXPECT_EQ(log.Count(), stopped);
}

// Every priority is accepted and none stops the timer, whatever the system
// grants.
TEST(ThreadedTimer, EveryPriorityKeepsTicking) {
    const TThreadPriority priorities[] = {tpIdle,   tpLowest,  tpLower,       tpNormal,
                                          tpHigher, tpHighest, tpTimeCritical};
    TThreadedTimer timer;
    TickLog log;
    timer.SetInterval(10);
    timer.SetOnTimer(log.Handler());
    for (TThreadPriority p : priorities) {
        SCOPED_TRACE(int(p));
        timer.SetThreadPriority(p);
        EXPECT_EQ(timer.ThreadPriority(), p);
        const int before = log.Count();
        EXPECT_TRUE(WaitForTicks(log, before + 2));
        timer.Reset(); // a new worker starts at the stored priority
        EXPECT_TRUE(WaitForTicks(log, before + 4));
    }
}

} // namespace
