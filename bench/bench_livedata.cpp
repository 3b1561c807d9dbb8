// The live data window polling the simulated block (its own process, paced)
// with 15 channels at the 5 ms and 50 ms periods: polls per second as a share
// of the line limit 1 / (period + 10.4 ms), the 40 bytes of one poll on the
// line; and the processor time of this process while polling, as a share of
// one core (the simulator's is not in it). The window runs for real: the main
// window, the live data window shown on an offscreen display, its threaded
// timer, the port component.
//
// Each row also splits a poll cycle into the tick handler (exchange and
// display) and the gap from the end of one handler to the start of the next
// (the timer's sleep, its wake-up and the hand-over to the window's thread).
//
//   bench_livedata [seconds per period]     (default 5)
#include "app/MainForm.h"
#include "bench/BenchLine.h"
#include "link/LinkState.h"
#include "link/ThdTimer.h"
#include "screens/BlockDataForm.h"
#include "screens/ValueFormat.h"
#include "settings/ChannelSlots.h"
#include "settings/ReceiveSettings.h"

#include "tests/support/TempWorkDir.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int DefaultSeconds = 5;
constexpr int SettleMs = 500; // after opening, before measuring
constexpr int Channels = 15;
constexpr int LineBytes = EchoSize + 34; // echo and live data reply
constexpr double TargetLineShare = 0.95;
constexpr double TargetCpuShare = 0.03;
constexpr int CpuTargetPeriodIndex = 0; // the processor target holds at 5 ms
constexpr int DisplayUpdates = 3000;
constexpr double Median = 0.5;
constexpr double Percentile99 = 0.99;

struct Period {
    int Index;
    const char* Name;
};
const Period Periods[] = {{0, "5 ms"}, {3, "50 ms"}};

// Tick statistics gathered by the wrapper around the window's handler.
struct TickLog {
    bool Counting = false;
    int Ticks = 0;
    std::vector<double> HandlerMs;
    std::vector<double> GapMs; // end of one handler -> start of the next
    double LastEnd = 0;
};

struct Result {
    double Rate = 0;
    double Limit = 0;
    double CpuShare = 0;
    int Ticks = 0;
    int Frames = 0;
    double HandlerMs = 0; // medians and 99th percentiles
    double HandlerP99Ms = 0;
    double GapMs = 0;
    double GapP99Ms = 0;
    bool ErrorShown = false;
};

void RunEventLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

Result Measure(const Period& period, int seconds, const bench::BlockSimProcess& block,
               TickLog& log) {
    ReceiveSettings.PeriodIndex = period.Index;
    log = TickLog{};
    BlockDataForm->open(); // sends the channel set-up, starts the timer
    RunEventLoop(SettleMs);

    log.Counting = true;
    const long logFrom = block.LogSize();
    const double cpu0 = bench::ProcessCpuSeconds();
    const double wall0 = bench::WallSeconds();
    RunEventLoop(seconds * int(bench::MsPerSecond));
    const double wall = bench::WallSeconds() - wall0;
    const double cpu = bench::ProcessCpuSeconds() - cpu0;
    log.Counting = false;
    const long logTo = block.LogSize();
    Result r;
    r.ErrorShown = ComErrorShown;
    BlockDataForm->reject();

    r.Ticks = log.Ticks;
    r.Frames = block.CountFrames(logFrom, logTo, "frame 09 84");
    r.Rate = r.Ticks / wall;
    r.Limit = bench::MsPerSecond / (InputPeriods[period.Index] + bench::LineTimeMs(LineBytes));
    r.CpuShare = cpu / wall;
    r.HandlerMs = bench::Percentile(log.HandlerMs, Median);
    r.HandlerP99Ms = bench::Percentile(log.HandlerMs, Percentile99);
    r.GapMs = bench::Percentile(log.GapMs, Median);
    r.GapP99Ms = bench::Percentile(log.GapMs, Percentile99);
    return r;
}

// Processor share of this process with the port open and the window closed:
// what the program costs while not polling.
double MeasureIdle(int seconds) {
    const double cpu0 = bench::ProcessCpuSeconds();
    const double wall0 = bench::WallSeconds();
    RunEventLoop(seconds * int(bench::MsPerSecond));
    return (bench::ProcessCpuSeconds() - cpu0) / (bench::WallSeconds() - wall0);
}

// Processor time of one display update alone, in ms: the window shown with
// its timer stopped, every box given a new text and the repaint run, as a
// tick does after its exchange.
double MeasureDisplayMs(int updates) {
    BlockDataForm->open();
    BlockDataForm->DataTimer->SetEnabled(false);
    RunEventLoop(SettleMs);
    const double cpu0 = bench::ProcessCpuSeconds();
    for (int i = 0; i < updates; ++i) {
        BlockDataForm->MaskEdit16->setText(FormatValue(float(i)));
        for (int r = 0; r < Channels; ++r)
            BlockDataForm->ValueEdits[r]->setText(FormatValue(float(i + r)));
        QCoreApplication::processEvents();
    }
    const double ms = (bench::ProcessCpuSeconds() - cpu0) * bench::MsPerSecond / updates;
    BlockDataForm->reject();
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    bench::UseOffscreenDisplay();
    QApplication app(argc, argv);
    const int seconds = bench::CountArgument(argc, argv, DefaultSeconds);

    bench::BenchLine line;
    if (!line.Start())
        return 2;
    bench::BlockSimProcess& block = line.block;
    const TempWorkDir& dir = line.dir;
    const int& boxes = line.boxes;
    ResetReceiveSettings();
    ResetChannelSlots();
    MainForm = new TMainForm(nullptr);
    BlockDataForm = new TBlockDataForm(nullptr);
    ReceiveSettings.ChannelCount = Channels;
    for (int k = 0; k < Channels; ++k)
        ReceiveSettings.ChannelParam[k] = k;
    MainForm->MakeMassiv();
    BlockDataForm->SetPortDriver(MainForm->CommPort);
    if (!BlockDataForm->SetCommPort()) {
        std::fprintf(stderr, "cannot open COM1 in %s\n", dir.path().c_str());
        return 2;
    }

    // Count the window's ticks and time them, around its own handler.
    TickLog log;
    const TThreadedTimer::TNotifyEvent handler = BlockDataForm->DataTimer->OnTimer();
    BlockDataForm->DataTimer->SetOnTimer([&log, handler](TThreadedTimer* sender) {
        const double start = bench::WallSeconds();
        handler(sender);
        const double end = bench::WallSeconds();
        if (!log.Counting)
            return;
        if (log.LastEnd > 0)
            log.GapMs.push_back((start - log.LastEnd) * bench::MsPerSecond);
        log.LastEnd = end;
        log.HandlerMs.push_back((end - start) * bench::MsPerSecond);
        ++log.Ticks;
    });

    RunEventLoop(SettleMs);
    const double idleShare = MeasureIdle(seconds);
    const double displayMs = MeasureDisplayMs(DisplayUpdates);
    Result results[std::size(Periods)];
    for (size_t i = 0; i < std::size(Periods); ++i)
        results[i] = Measure(Periods[i], seconds, block, log);

    std::printf("Live data window, %d channels, %d s per period, blocksim in its own process, "
                "paced; one poll = %d bytes, %.2f ms on the line\n",
                Channels, seconds, LineBytes, bench::LineTimeMs(LineBytes));
    std::printf("  %-6s %7s %6s %6s %-14s %6s %-13s %-15s %-15s %5s %6s\n", "period", "polls/s",
                "limit", "share", "target", "cpu", "target", "handler med/99", "gap med/99",
                "polls", "frames");
    for (size_t i = 0; i < std::size(Periods); ++i) {
        const Result& r = results[i];
        const double share = r.Rate / r.Limit;
        char lineTarget[32];
        std::snprintf(lineTarget, sizeof lineTarget, ">= %.2f %s", TargetLineShare,
                      bench::Verdict(share >= TargetLineShare));
        char cpuTarget[32] = "";
        if (Periods[i].Index == CpuTargetPeriodIndex)
            std::snprintf(cpuTarget, sizeof cpuTarget, "< %.0f%% %s", TargetCpuShare * 100,
                          bench::Verdict(r.CpuShare < TargetCpuShare));
        std::printf("  %-6s %7.1f %6.1f %6.3f %-14s %5.1f%% %-13s %6.2f/%6.2fms %6.2f/%6.2fms "
                    "%5d %6d%s\n",
                    Periods[i].Name, r.Rate, r.Limit, share, lineTarget, r.CpuShare * 100,
                    cpuTarget, r.HandlerMs, r.HandlerP99Ms, r.GapMs, r.GapP99Ms, r.Ticks, r.Frames,
                    r.ErrorShown ? "  (link error shown)" : "");
    }
    std::printf("  %-6s %7s %6s %6s %-14s %5.1f%%\n", "idle", "", "", "", "", idleShare * 100);
    // The same share for a cycle of median tick and median gap: what the
    // code costs per poll, without the machine's rare long stalls.
    for (size_t i = 0; i < std::size(Periods); ++i) {
        const Result& r = results[i];
        const double cycleMs = r.HandlerMs + r.GapMs;
        std::printf("  share at the median cycle at %s: %.3f (%.2f ms per poll against %.2f ms)\n",
                    Periods[i].Name, cycleMs > 0 ? bench::MsPerSecond / r.Limit / cycleMs : 0,
                    cycleMs, bench::MsPerSecond / r.Limit);
    }
    for (size_t i = 0; i < std::size(Periods); ++i)
        std::printf("  processor time per poll at %s: %.2f ms\n", Periods[i].Name,
                    results[i].Rate > 0 ? results[i].CpuShare / results[i].Rate * bench::MsPerSecond
                                        : 0);
    std::printf(
        "  processor time of one display update alone (16 boxes and the repaint): %.2f ms\n",
        displayMs);
    std::printf("  idle: port open, window closed. polls: ticks of the window's timer; frames: "
                "0x84 frames the block logged (more than polls = retries). handler: exchange and "
                "display of one tick; gap: end of a tick to the start of the next (period, timer "
                "wake-up, hand-over).\n");
    if (boxes)
        std::printf("  error boxes: %d\n", boxes);

    delete BlockDataForm;
    BlockDataForm = nullptr;
    delete MainForm;
    MainForm = nullptr;
    ResetLinkState();
    block.Stop();
    return 0;
}
