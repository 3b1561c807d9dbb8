// The standard host loop: calls posted from any thread and timers run on the
// thread that turns the loop, and only while it turns.
#include "link/LoopHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

constexpr uint32_t WaitLimitMs = 5000; // for things that should happen soon
constexpr uint32_t QuietMs = 200;      // watched to see that nothing happens

TEST(LoopHost, APostFromAnotherThreadRunsOnTheLoopsThread) {
    TLoopHost loop;
    std::thread::id ranOn;
    std::thread poster([&] { loop.Post([&] { ranOn = std::this_thread::get_id(); }); });
    poster.join();
    EXPECT_EQ(ranOn, std::thread::id()); // not before the loop turns
    ASSERT_TRUE(loop.RunUntil([&] { return ranOn != std::thread::id(); }, WaitLimitMs));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(LoopHost, PostsRunInTheirOrder) {
    TLoopHost loop;
    std::vector<int> order;
    for (int k = 0; k < 3; ++k)
        loop.Post([&order, k] { order.push_back(k); });
    loop.ProcessEventsForMs(0);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

// A timer runs at its interval while the loop turns, and not once after it
// was stopped, also when it stops itself from its own callback.
TEST(LoopHost, ATimerRunsAtItsIntervalUntilStopped) {
    TLoopHost loop;
    std::vector<Clock::time_point> runs;
    std::unique_ptr<THostTimer> timer;
    timer = loop.MakeTimer([&] {
        runs.push_back(Clock::now());
        if (runs.size() == 4)
            timer->Stop();
    });
    EXPECT_FALSE(timer->Active());
    const Clock::time_point started = Clock::now();
    timer->Start(20);
    EXPECT_TRUE(timer->Active());
    ASSERT_TRUE(loop.RunUntil([&] { return runs.size() >= 4; }, WaitLimitMs));
    EXPECT_FALSE(timer->Active());
    EXPECT_GE(runs[0] - started, Ms(20));
    for (size_t k = 1; k < runs.size(); ++k)
        EXPECT_GE(runs[k] - runs[k - 1], Ms(20)) << "run " << k;
    loop.ProcessEventsForMs(QuietMs);
    EXPECT_EQ(runs.size(), 4u);
}

TEST(LoopHost, AFreedTimerNeverRuns) {
    TLoopHost loop;
    int runs = 0;
    auto timer = loop.MakeTimer([&] { ++runs; });
    timer->Start(1);
    timer.reset();
    loop.ProcessEventsForMs(QuietMs);
    EXPECT_EQ(runs, 0);
}

} // namespace
