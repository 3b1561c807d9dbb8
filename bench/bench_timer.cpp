// Period error of the threaded timer: for each tick, the time from the end of
// the previous handler call to the start of this one, less the interval. A
// perfect timer gives 0; what remains is the worker's wake-up latency plus
// the hand-over to the owner's thread. A last row gives the overshoot of a
// bare 5 ms sleep on this machine, the floor any timer here stands on.
//
//   bench_timer [ticks]     (default 3000 per configuration)
#include "link/ThdTimer.h"
#include "platform/ThreadTiming.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Us = std::chrono::microseconds;

constexpr uint16_t IntervalMs = 5;
constexpr int DefaultTicks = 3000;
constexpr double Percentile99 = 0.99;
constexpr uint32_t PreciseSlackNs = 1000; // as the timer's worker
constexpr double LateUs = 1000;           // a sleep this much over counts as stalled

struct Config {
    const char* Name;
    TThreadPriority Priority;
    Us HandlerTime; // busy time spent in each handler call
};

const Config Configs[] = {
    {"empty handler, tpTimeCritical", tpTimeCritical, Us(0)},
    {"empty handler, tpNormal", tpNormal, Us(0)},
    {"1 ms handler, tpTimeCritical", tpTimeCritical, Us(1000)},
};

void BusyFor(Us time) {
    const Clock::time_point end = Clock::now() + time;
    while (Clock::now() < end) {
    }
}

// Period errors in microseconds, one per tick after the first.
std::vector<double> Measure(const Config& config, int ticks) {
    std::vector<double> errors;
    errors.reserve(size_t(ticks));
    Clock::time_point previousEnd;
    bool first = true;
    QEventLoop loop;
    TThreadedTimer timer;
    timer.SetThreadPriority(config.Priority);
    timer.SetInterval(IntervalMs);
    timer.SetOnTimer([&](TThreadedTimer* sender) {
        const Clock::time_point start = Clock::now();
        if (!first) {
            const auto gap = std::chrono::duration<double, std::micro>(start - previousEnd);
            errors.push_back(gap.count() - IntervalMs * 1000.0);
        }
        first = false;
        BusyFor(config.HandlerTime);
        if (int(errors.size()) >= ticks) {
            sender->SetEnabled(false);
            loop.quit();
        }
        previousEnd = Clock::now();
    });
    loop.exec();
    return errors;
}

double At(const std::vector<double>& sorted, double fraction) {
    return sorted[std::min(sorted.size() - 1, size_t(fraction * double(sorted.size() - 1) + 0.5))];
}

// Overshoot of a plain sleep of the interval, in microseconds, on a thread
// of its own with the given timer slack (0: the system's default).
std::vector<double> MeasurePlainSleep(int ticks, uint32_t slackNs) {
    std::vector<double> errors;
    errors.reserve(size_t(ticks));
    std::thread sleeper([&] {
        if (slackNs)
            platform::SetThreadTimerSlack(slackNs);
        for (int i = 0; i < ticks; ++i) {
            const Clock::time_point start = Clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(IntervalMs));
            const auto slept = std::chrono::duration<double, std::micro>(Clock::now() - start);
            errors.push_back(slept.count() - IntervalMs * 1000.0);
        }
    });
    sleeper.join();
    return errors;
}

std::vector<double> PrintRow(const char* name, std::vector<double> errors) {
    std::sort(errors.begin(), errors.end());
    std::printf("%-32s %9.1f %9.1f %9.1f %9.1f\n", name, errors.front(), At(errors, 0.5),
                At(errors, Percentile99), errors.back());
    return errors;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int ticks =
        argc > 1 && argv[1][0] != '-' ? std::max(1, std::atoi(argv[1])) : DefaultTicks;
    const bool report = argc > 1 && std::string(argv[argc - 1]) == "--report";
    std::printf("threaded timer period error at %u ms, %d ticks per row (microseconds)\n",
                unsigned(IntervalMs), ticks);
    std::printf("%-32s %9s %9s %9s %9s\n", "configuration", "min", "median", "p99", "max");
    std::vector<double> program;
    for (const Config& config : Configs) {
        std::vector<double> errors = PrintRow(config.Name, Measure(config, ticks));
        if (program.empty())
            program = errors; // the program's configuration
    }
    PrintRow("plain sleep, default slack", MeasurePlainSleep(ticks, 0));
    const std::vector<double> floor =
        PrintRow("plain sleep, 1 us slack", MeasurePlainSleep(ticks, PreciseSlackNs));
    // The machine's stalls: plain sleeps more than LateUs over.
    const double late =
        double(std::count_if(floor.begin(), floor.end(), [](double e) { return e > LateUs; })) /
        double(floor.size());
    std::printf("plain sleeps (1 us slack) more than %.0f us late: %.2f%%\n", LateUs, late * 100);
    if (report)
        std::printf("REPORT timer_median_us=%.1f timer_p99_us=%.1f sleep_median_us=%.1f "
                    "sleep_p99_us=%.1f sleep_late=%.5f\n",
                    At(program, 0.5), At(program, Percentile99), At(floor, 0.5),
                    At(floor, Percentile99), late);
    return 0;
}
