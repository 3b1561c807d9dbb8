// The live data window polling the simulated block (its own process, paced)
// with 15 channels at the 5 ms and 50 ms periods: polls per second as a share
// of the limit 1 / (period + the simulator's minimum exchange), over the whole
// run and at the median cycle (start of one tick to the start of the next);
// and the processor time of this process while polling, as a share of one
// core (the simulator's is not in it). The window runs for real: the live
// data window shown on the display Qt is given (offscreen unless
// QT_QPA_PLATFORM says otherwise), its threaded timer, the port component.
//
// Each row also splits a poll cycle into the tick handler (exchange and
// display) and the gap from the end of one handler to the start of the next
// (the period, the timer's wake-up and the hand-over to the window's thread).
//
// With --recording, the 5 ms period runs twice more, recording off and on
// (Ctrl+R, into recordings/ of the temporary folder): polls per second of
// the two, and the window thread's time per poll in the recording's part
// (the row made, kept for the minute before, and handed to the writer).
//
//   bench_livedata [seconds per period] [--moving] [--report] [--polls-only]
//                  [--recording]
//
// --moving: the simulator's engine model moves the values, as on a running
//           engine (every poll then repaints the boxes whose text changed);
//           without it the values stand still.
// --report: one more line "REPORT key=value ..." for scripts/bench.sh.
// --polls-only: skip the idle and display-alone figures.
// QB_BENCH_XSERVER_PID: the X server's process; its processor share over
//           the same polling is printed beside ours.
#include "app/MainForm.h"
#include "bench/BenchLine.h"
#include "bench/EventLoop.h"
#include "bench/LiveDataWindow.h"
#include "link/LinkState.h"
#include "link/ThdTimer.h"
#include "screens/BlockDataForm.h"
#include "screens/LiveRecording.h"
#include "screens/ValueFormat.h"
#include "settings/ChannelSlots.h"
#include "settings/ReceiveSettings.h"
#include "sim/BlockSimulator.h"

#include "tests/support/TempWorkDir.h"

#include <QApplication>
#include <QElapsedTimer>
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
constexpr double TargetMedianShare = 0.97;
constexpr double TargetMeanShare = 0.95;
constexpr double TargetCpuShare = 0.03;
constexpr int CpuTargetPeriodIndex = 0; // the processor target holds at 5 ms
constexpr int DisplayUpdates = 3000;
constexpr double Median = 0.5;
constexpr double Percentile99 = 0.99;
constexpr double LateMs = 1.0;                // a cycle this much over the median counts as stalled
constexpr double TargetRecordingShare = 0.99; // polls/s recording on against off
constexpr double TargetRowUs = 20;            // the window thread's time per row
constexpr double UsPerNs = 0.001;

struct Period {
    int Index;
    const char* Name;
    const char* Key; // in the report line
};
const Period Periods[] = {{0, "5 ms", "p5"}, {3, "50 ms", "p50"}};

// Tick statistics gathered by the wrapper around the window's handler.
struct TickLog {
    bool Counting = false;
    int Ticks = 0;
    std::vector<double> HandlerMs;
    std::vector<double> GapMs;   // end of one handler -> start of the next
    std::vector<double> CycleMs; // start of one handler -> start of the next
    double LastStart = 0;
    double LastEnd = 0;
    std::vector<double> RowUs; // the recording's part of each poll
};

struct Result {
    double Rate = 0;
    double Limit = 0;
    double CycleMs = 0; // median
    double CpuShare = 0;
    double SystemShare = 0;  // the part of it in the kernel
    double ServerShare = -1; // the X server's, when known
    double LateShare = 0;    // cycles over the median by more than LateMs
    double LostShare = 0;    // wall time those cycles took beyond the median
    int Ticks = 0;
    int Frames = 0;
    double HandlerMs = 0; // medians and 99th percentiles
    double HandlerP99Ms = 0;
    double GapMs = 0;
    double GapP99Ms = 0;
    double RowUs = 0; // median and 99th percentile
    double RowP99Us = 0;
    bool ErrorShown = false;
    bool Recorded = false; // a recording ran and ended whole
};

long ServerPid() {
    const QByteArray pid = qgetenv("QB_BENCH_XSERVER_PID");
    return pid.isEmpty() ? 0 : pid.toLong();
}

// Not inlined, so that callgrind can count it alone (--toggle-collect).
__attribute__((noinline)) Result Measure(const Period& period, int seconds, double floorMs,
                                         const bench::BlockSimProcess& block, TickLog& log,
                                         bool record = false) {
    ReceiveSettings.PeriodIndex = period.Index;
    log = TickLog{};
    BlockDataForm->open(); // sends the channel set-up, starts the timer
    bench::RunEventLoop(SettleMs);
    if (record)
        BlockDataForm->LiveRecording->ToggleRecording();

    log.Counting = true;
    const long server = ServerPid();
    const long logFrom = block.LogSize();
    const double serverCpu0 = server ? bench::OtherProcessCpuSeconds(server) : 0;
    const double cpu0 = bench::ProcessCpuSeconds();
    const double system0 = bench::ProcessSystemCpuSeconds();
    const double wall0 = bench::WallSeconds();
    bench::RunEventLoop(seconds * int(bench::MsPerSecond));
    const double wall = bench::WallSeconds() - wall0;
    const double cpu = bench::ProcessCpuSeconds() - cpu0;
    const double system = bench::ProcessSystemCpuSeconds() - system0;
    const double serverCpu = server ? bench::OtherProcessCpuSeconds(server) - serverCpu0 : 0;
    log.Counting = false;
    const long logTo = block.LogSize();
    Result r;
    r.ErrorShown = ComErrorShown;
    r.Recorded = record && BlockDataForm->LiveRecording->Recording();
    BlockDataForm->reject(); // ends a recording

    r.Ticks = log.Ticks;
    r.Frames = block.CountFrames(logFrom, logTo, "frame 09 84");
    r.Rate = r.Ticks / wall;
    r.Limit = bench::MsPerSecond / (InputPeriods[period.Index] + floorMs);
    r.CycleMs = bench::Percentile(log.CycleMs, Median);
    r.CpuShare = cpu / wall;
    r.SystemShare = system / wall;
    int late = 0;
    double lostMs = 0;
    for (double c : log.CycleMs)
        if (c > r.CycleMs + LateMs) {
            ++late;
            lostMs += c - r.CycleMs;
        }
    r.LateShare = log.CycleMs.empty() ? 0 : double(late) / double(log.CycleMs.size());
    r.LostShare = lostMs / bench::MsPerSecond / wall;
    if (server)
        r.ServerShare = serverCpu / wall;
    r.HandlerMs = bench::Percentile(log.HandlerMs, Median);
    r.HandlerP99Ms = bench::Percentile(log.HandlerMs, Percentile99);
    r.GapMs = bench::Percentile(log.GapMs, Median);
    r.GapP99Ms = bench::Percentile(log.GapMs, Percentile99);
    r.RowUs = bench::Percentile(log.RowUs, Median);
    r.RowP99Us = bench::Percentile(log.RowUs, Percentile99);
    return r;
}

// Processor share of this process with the port open and the window closed:
// what the program costs while not polling.
double MeasureIdle(int seconds) {
    const double cpu0 = bench::ProcessCpuSeconds();
    const double wall0 = bench::WallSeconds();
    bench::RunEventLoop(seconds * int(bench::MsPerSecond));
    return (bench::ProcessCpuSeconds() - cpu0) / (bench::WallSeconds() - wall0);
}

// Processor time of one display update alone, in ms: the window shown with
// its timer stopped, every box given a new text and the repaint run.
double MeasureDisplayMs(int updates) {
    BlockDataForm->open();
    BlockDataForm->DataTimer->SetEnabled(false);
    bench::RunEventLoop(SettleMs);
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
    const bool moving = bench::HasFlag(argc, argv, "--moving");
    const bool report = bench::HasFlag(argc, argv, "--report");
    const bool pollsOnly = bench::HasFlag(argc, argv, "--polls-only");
    const bool recording = bench::HasFlag(argc, argv, "--recording");

    bench::BenchLine line;
    if (!line.Start(moving))
        return 2;
    bench::BlockSimProcess& block = line.block;
    const int& boxes = line.boxes;
    if (!bench::MakeLiveDataWindow(line, Channels))
        return 2;

    // Count the window's ticks and time them, around its own handler.
    TickLog log;
    const TThreadedTimer::TNotifyEvent handler = BlockDataForm->DataTimer->OnTimer();
    BlockDataForm->DataTimer->SetOnTimer([&log, handler](TThreadedTimer* sender) {
        const double start = bench::WallSeconds();
        handler(sender);
        const double end = bench::WallSeconds();
        if (!log.Counting)
            return;
        if (log.LastEnd > 0) {
            log.GapMs.push_back((start - log.LastEnd) * bench::MsPerSecond);
            log.CycleMs.push_back((start - log.LastStart) * bench::MsPerSecond);
        }
        log.LastStart = start;
        log.LastEnd = end;
        log.HandlerMs.push_back((end - start) * bench::MsPerSecond);
        ++log.Ticks;
    });

    // Time the recording's part of each poll, in place of its own connection.
    TLiveRecording* recorder = BlockDataForm->LiveRecording;
    QObject::disconnect(BlockDataForm, &TBlockDataForm::Polled, recorder, nullptr);
    QObject::connect(BlockDataForm, &TBlockDataForm::Polled, recorder,
                     [&log, recorder](const TLivePoll& poll) {
                         QElapsedTimer clock;
                         clock.start();
                         recorder->Polled(poll);
                         if (log.Counting)
                             log.RowUs.push_back(double(clock.nsecsElapsed()) * UsPerNs);
                     });

    bench::RunEventLoop(SettleMs);
    const double idleShare = pollsOnly ? 0 : MeasureIdle(seconds);
    const double displayMs = pollsOnly ? 0 : MeasureDisplayMs(DisplayUpdates);
    const sim::SimOptions sim;
    const double floorMs = bench::SimMinimumMs(LineBytes, sim.turnaroundUs, sim.baud);
    Result results[std::size(Periods)];
    for (size_t i = 0; i < std::size(Periods); ++i)
        results[i] = Measure(Periods[i], seconds, floorMs, block, log);
    // Recording off and on, one right after the other.
    Result recordingOff, recordingOn;
    if (recording) {
        recordingOff = Measure(Periods[0], seconds, floorMs, block, log);
        recordingOn = Measure(Periods[0], seconds, floorMs, block, log, true);
    }
    const long peakKb = bench::PeakResidentKb();

    std::printf("Live data window on %s, %d channels, values %s, %d s per period, blocksim in "
                "its own process, paced; one poll = %d bytes, at best %.2f ms\n",
                qPrintable(QGuiApplication::platformName()), Channels,
                moving ? "moving" : "standing still", seconds, LineBytes, floorMs);
    std::printf("  %-6s %7s %6s %-12s %-12s %7s %-9s %-15s %-15s %5s %6s\n", "period", "polls/s",
                "limit", "mean share", "median cyc.", "cpu", "", "handler med/99", "gap med/99",
                "polls", "frames");
    for (size_t i = 0; i < std::size(Periods); ++i) {
        const Result& r = results[i];
        const double mean = r.Rate / r.Limit;
        const double median = r.CycleMs > 0 ? bench::MsPerSecond / r.Limit / r.CycleMs : 0;
        const bool cpuRow = Periods[i].Index == CpuTargetPeriodIndex;
        char meanText[32], medianText[32], cpuText[32] = "";
        std::snprintf(meanText, sizeof meanText, "%.3f%s", mean,
                      bench::Mark(mean >= TargetMeanShare));
        std::snprintf(medianText, sizeof medianText, "%.3f%s", median,
                      bench::Mark(median >= TargetMedianShare));
        if (cpuRow)
            std::snprintf(cpuText, sizeof cpuText, "%s", bench::Mark(r.CpuShare <= TargetCpuShare));
        std::printf("  %-6s %7.1f %6.1f %-12s %-12s %6.2f%% %-9s %6.2f/%6.2fms %6.2f/%6.2fms "
                    "%5d %6d%s\n",
                    Periods[i].Name, r.Rate, r.Limit, meanText, medianText, r.CpuShare * 100,
                    cpuText, r.HandlerMs, r.HandlerP99Ms, r.GapMs, r.GapP99Ms, r.Ticks, r.Frames,
                    r.ErrorShown ? "  (link error shown)" : "");
    }
    if (!pollsOnly) {
        std::printf("  %-6s %7s %6s %-12s %-12s %6.2f%%\n", "idle", "", "", "", "",
                    idleShare * 100);
        std::printf("  processor time of one display update alone (16 boxes and the repaint): "
                    "%.3f ms\n",
                    displayMs);
    }
    for (size_t i = 0; i < std::size(Periods); ++i) {
        const Result& r = results[i];
        std::printf("  at %s: processor time per poll %.3f ms (%.0f%% in the kernel); cycles "
                    "over the median by more than %.0f ms: %.1f%%, taking %.1f%% of the time",
                    Periods[i].Name, r.Rate > 0 ? r.CpuShare / r.Rate * bench::MsPerSecond : 0,
                    r.CpuShare > 0 ? r.SystemShare / r.CpuShare * 100 : 0, LateMs,
                    r.LateShare * 100, r.LostShare * 100);
        if (r.ServerShare >= 0)
            std::printf(", X server's processor share %.2f%%", r.ServerShare * 100);
        std::printf("\n");
    }
    if (recording) {
        const double share = recordingOff.Rate > 0 ? recordingOn.Rate / recordingOff.Rate : 0;
        std::printf("  recording at 5 ms: %.1f polls/s on, %.1f off, share %.4f%s (target >= "
                    "%.2f); window thread per poll for the recording: median %.2f us, 99th "
                    "percentile %.2f us%s (target <= %.0f us; off: median %.2f us)%s\n",
                    recordingOn.Rate, recordingOff.Rate, share,
                    bench::Mark(share >= TargetRecordingShare), TargetRecordingShare,
                    recordingOn.RowUs, recordingOn.RowP99Us,
                    bench::Mark(recordingOn.RowP99Us <= TargetRowUs), TargetRowUs,
                    recordingOff.RowUs, recordingOn.Recorded ? "" : "  (the recording failed)");
        std::printf("  processor at 5 ms: %.2f%% recording on, %.2f%% off\n",
                    recordingOn.CpuShare * 100, recordingOff.CpuShare * 100);
    }
    std::printf("  peak resident memory (VmHWM) %ld kB\n", peakKb);
    std::printf("  targets: mean share >= %.2f, median cycle share >= %.2f, processor <= %.0f%% "
                "at 5 ms. polls: ticks of the window's timer; frames: 0x84 frames the block "
                "logged (more than polls = retries); handler: exchange and display of one tick; "
                "gap: end of a tick to the start of the next.\n",
                TargetMeanShare, TargetMedianShare, TargetCpuShare * 100);
    if (boxes)
        std::printf("  error boxes: %d\n", boxes);
    if (report) {
        std::printf("REPORT platform=%s", qPrintable(QGuiApplication::platformName()));
        for (size_t i = 0; i < std::size(Periods); ++i) {
            const Result& r = results[i];
            const char* k = Periods[i].Key;
            std::printf(" %s_rate=%.3f %s_limit=%.3f %s_cycle_ms=%.4f %s_cpu=%.5f %s_system=%.5f "
                        "%s_server=%.5f %s_polls=%d %s_frames=%d %s_gap_ms=%.4f "
                        "%s_handler_ms=%.4f %s_late=%.4f %s_lost=%.4f",
                        k, r.Rate, k, r.Limit, k, r.CycleMs, k, r.CpuShare, k, r.SystemShare, k,
                        r.ServerShare, k, r.Ticks, k, r.Frames, k, r.GapMs, k, r.HandlerMs, k,
                        r.LateShare, k, r.LostShare);
        }
        if (recording)
            std::printf(" rec_off_rate=%.3f rec_on_rate=%.3f rec_row_us=%.3f rec_row_p99_us=%.3f "
                        "rec_on_cpu=%.5f rec_off_cpu=%.5f rec_ok=%d",
                        recordingOff.Rate, recordingOn.Rate, recordingOn.RowUs,
                        recordingOn.RowP99Us, recordingOn.CpuShare, recordingOff.CpuShare,
                        recordingOn.Recorded ? 1 : 0);
        std::printf(" peak_kb=%ld\n", peakKb);
    }

    delete MainForm; // with the live data window
    MainForm = nullptr;
    ResetLinkState();
    block.Stop();
    return 0;
}
