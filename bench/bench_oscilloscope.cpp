// What the oscilloscope costs the live data window: the window polls the
// simulated block (its own process, paced, values moving) with 15 channels
// at 5 ms, first without the oscilloscope, then with it open at 1200 x 700
// over the 10 s span, then over the 15 min span with 15 minutes of history
// in memory (filled before, at the 5 ms rate). For each: polls per second
// (with the oscilloscope against without), this process's processor share
// (and the X server's, when its process is given), and the longest time the
// window thread was busy with one picture of the oscilloscope (its paint,
// the whole window's update, flush included, and the frame timer's turn
// that brings the picture on) and with one poll (the exchange and the
// oscilloscope taking the reply); a whole picture of 15 minutes as it comes
// in pieces; and the longest poll while the oldest rows of a full history
// go. The pictures' times are
// given as wall time (what the polls wait for) and as the window thread's
// processor time (what the picture itself costs, without the time a loaded
// machine gives to others meanwhile).
//
//   bench_oscilloscope [seconds per row] [--report]
//
// QB_BENCH_XSERVER_PID: the X server's process (see bench_livedata).
#include "app/MainForm.h"
#include "bench/BenchLine.h"
#include "bench/EventLoop.h"
#include "bench/LiveDataWindow.h"
#include "link/LinkState.h"
#include "link/ThdTimer.h"
#include "screens/BlockDataForm.h"
#include "screens/OscilloscopeForm.h"
#include "screens/TraceStrips.h"
#include "settings/ChannelSlots.h"
#include "settings/ReceiveSettings.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int DefaultSeconds = 10;
constexpr int SettleMs = 1000; // after opening, before measuring
constexpr int Channels = 15;
constexpr int FastestPeriodIndex = 0;
constexpr int WindowWidth = 1200;
constexpr int WindowHeight = 700;
constexpr int TenSecondsSpan = 1;
constexpr int FifteenMinutesSpan = 5;
constexpr int64_t PeriodMs = 5;
// The history holds this many rows and at most a quarter more: after the
// 15 min row the polls go on to that, so the oldest rows go meanwhile.
constexpr int64_t HistoryRows = 15 * 60 * 1000 / PeriodMs;
constexpr int64_t RowsBeforeDrop = HistoryRows + HistoryRows / 4;
constexpr double TargetPollShare = 0.97;
constexpr double TargetBusyMs = 2.0;
constexpr double TargetCpu10s = 0.03;
constexpr double TargetCpu15min = 0.04;
constexpr double Median = 0.5;
constexpr int WholePictures = 20;
constexpr double WholePictureLimitS = 2;

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * bench::MsPerSecond + double(t.tv_nsec) / 1e6;
}

// The window thread's time on the oscilloscope's pictures: its strips'
// paint, and the whole window's update (paint and flush to the screen).
class TTimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    QWidget* Window = nullptr;
    QWidget* Strips = nullptr;
    std::vector<double> PaintMs;
    std::vector<double> PaintCpuMs;
    std::vector<double> UpdateMs;
    std::vector<double> FrameMs;
    std::vector<double> TurnCpuMs; // of the updates and the frame timer

    void Clear() {
        PaintMs.clear();
        PaintCpuMs.clear();
        UpdateMs.clear();
        FrameMs.clear();
        TurnCpuMs.clear();
    }
    // The longest turn of the window thread on one of the pictures, wall
    // time and processor time.
    double LongestTurnMs() const {
        return std::max({bench::Percentile(PaintMs, 1), bench::Percentile(UpdateMs, 1),
                         bench::Percentile(FrameMs, 1)});
    }
    double LongestTurnCpuMs() const {
        return std::max(bench::Percentile(PaintCpuMs, 1), bench::Percentile(TurnCpuMs, 1));
    }

    bool notify(QObject* receiver, QEvent* event) override {
        const bool paint = receiver == Strips && event->type() == QEvent::Paint;
        const bool update = receiver == Window && event->type() == QEvent::UpdateRequest;
        // The strips' frame timer: it brings the picture on before the paint.
        const bool frame = Strips && receiver->parent() == Strips && event->type() == QEvent::Timer;
        if (!paint && !update && !frame)
            return QApplication::notify(receiver, event);
        const double start = bench::WallSeconds();
        const double cpu = ThreadCpuMs();
        const bool done = QApplication::notify(receiver, event);
        const double wall = (bench::WallSeconds() - start) * bench::MsPerSecond;
        (paint ? PaintMs : update ? UpdateMs : FrameMs).push_back(wall);
        (paint ? PaintCpuMs : TurnCpuMs).push_back(ThreadCpuMs() - cpu);
        return done;
    }
};

struct TickLog {
    bool Counting = false;
    int Ticks = 0;
    std::vector<double> HandlerMs;
};

struct Row {
    const char* Name;
    double Rate = 0;
    double Cpu = 0;
    double Server = -1;
    double HandlerMedianMs = 0;
    double HandlerMaxMs = 0;
    double PaintMedianMs = 0;
    double PaintMaxMs = 0;
    double PaintCpuMedianMs = 0;
    double PaintCpuMaxMs = 0;
    double UpdateMaxMs = 0;
    double FrameMaxMs = 0;
    int Frames = 0;
};

long ServerPid() {
    const QByteArray pid = qgetenv("QB_BENCH_XSERVER_PID");
    return pid.isEmpty() ? 0 : pid.toLong();
}

Row Measure(const char* name, int seconds, TTimedApplication& app, TickLog& log) {
    bench::RunEventLoop(SettleMs);
    app.Clear();
    log = TickLog{};
    log.Counting = true;
    const long server = ServerPid();
    const double serverCpu0 = server ? bench::OtherProcessCpuSeconds(server) : 0;
    const double cpu0 = bench::ProcessCpuSeconds();
    const double wall0 = bench::WallSeconds();
    bench::RunEventLoop(seconds * int(bench::MsPerSecond));
    const double wall = bench::WallSeconds() - wall0;
    Row r{name};
    r.Cpu = (bench::ProcessCpuSeconds() - cpu0) / wall;
    if (server)
        r.Server = (bench::OtherProcessCpuSeconds(server) - serverCpu0) / wall;
    log.Counting = false;
    r.Rate = log.Ticks / wall;
    r.HandlerMedianMs = bench::Percentile(log.HandlerMs, Median);
    r.HandlerMaxMs = bench::Percentile(log.HandlerMs, 1);
    r.PaintMedianMs = bench::Percentile(app.PaintMs, Median);
    r.PaintMaxMs = bench::Percentile(app.PaintMs, 1);
    r.PaintCpuMedianMs = bench::Percentile(app.PaintCpuMs, Median);
    r.PaintCpuMaxMs = bench::Percentile(app.PaintCpuMs, 1);
    r.UpdateMaxMs = bench::Percentile(app.UpdateMs, 1);
    r.FrameMaxMs = bench::Percentile(app.FrameMs, 1);
    r.Frames = static_cast<int>(app.PaintMs.size());
    return r;
}

// Polls every 5 ms with moving values from firstMs on, as if the
// oscilloscope had taken them; the longest time one took, in ms.
double FillHistory(TOscilloscopeForm& scope, int64_t rows, int64_t firstMs) {
    double longest = 0;
    TResponseBuffer reply;
    TLivePoll poll;
    poll.Answered = true;
    poll.Reply = &reply;
    for (int64_t i = 0; i < rows; ++i) {
        for (int slot = 1; slot <= Channels; ++slot) {
            const auto word = static_cast<uint16_t>((i * (slot + 3) + slot * 977) % 4000);
            reply[PayloadOffset + 2 * slot] = static_cast<uint8_t>(word & 0xFF);
            reply[PayloadOffset + 2 * slot + 1] = static_cast<uint8_t>(word >> 8);
        }
        poll.Ms = firstMs + i * PeriodMs;
        const double start = bench::WallSeconds();
        scope.TakePoll(poll);
        longest = std::max(longest, (bench::WallSeconds() - start) * bench::MsPerSecond);
    }
    return longest;
}

} // namespace

int main(int argc, char** argv) {
    bench::UseOffscreenDisplay();
    TTimedApplication app(argc, argv);
    const int seconds = bench::CountArgument(argc, argv, DefaultSeconds);
    const bool report = bench::HasFlag(argc, argv, "--report");

    bench::BenchLine line;
    if (!line.Start(true))
        return 2;
    if (!bench::MakeLiveDataWindow(line, Channels))
        return 2;
    ReceiveSettings.PeriodIndex = FastestPeriodIndex;
    TickLog log;
    const TThreadedTimer::TNotifyEvent handler = BlockDataForm->DataTimer->OnTimer();
    BlockDataForm->DataTimer->SetOnTimer([&log, handler](TThreadedTimer* sender) {
        const double start = bench::WallSeconds();
        handler(sender);
        if (!log.Counting)
            return;
        log.HandlerMs.push_back((bench::WallSeconds() - start) * bench::MsPerSecond);
        ++log.Ticks;
    });

    BlockDataForm->open();
    const Row without = Measure("without", seconds, app, log);

    // 15 minutes of polls before the window's own, taken at once.
    TOscilloscopeForm* scope = OpenOscilloscope(BlockDataForm);
    FillHistory(*scope, HistoryRows, -HistoryRows * PeriodMs);
    scope->resize(WindowWidth, WindowHeight);
    app.Window = scope;
    app.Strips = scope->Strips;
    scope->SetSpanIndex(TenSecondsSpan);
    const Row tenSeconds = Measure("10 s span", seconds, app, log);

    // A whole picture of 15 minutes, as a new span or size draws it: it
    // comes in pieces over several turns of the event loop, each turn timed.
    scope->SetSpanIndex(FifteenMinutesSpan);
    bench::RunEventLoop(SettleMs);
    std::vector<double> wholeMs;
    std::vector<double> wholeTurnMs;
    std::vector<double> wholeTurnCpuMs;
    for (int i = 0; i < WholePictures; ++i) {
        app.Clear();
        scope->Strips->DataReplaced();
        const double start = bench::WallSeconds();
        while (!scope->Strips->PictureComplete() &&
               bench::WallSeconds() - start < WholePictureLimitS)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        wholeMs.push_back((bench::WallSeconds() - start) * bench::MsPerSecond);
        wholeTurnMs.push_back(app.LongestTurnMs());
        wholeTurnCpuMs.push_back(app.LongestTurnCpuMs());
    }
    const Row fifteenMinutes = Measure("15 min span", seconds, app, log);
    const std::size_t historyRows = scope->History().Size();
    const double historyMb = double(scope->History().Bytes()) / (1 << 20);
    BlockDataForm->reject();
    // The polls on to a quarter more than the history holds: the oldest rows
    // go meanwhile; the longest poll.
    const int64_t toDrop = RowsBeforeDrop + 1 - static_cast<int64_t>(historyRows);
    const double dropMs = FillHistory(*scope, toDrop, scope->History().LastMs() + PeriodMs);

    const Row rows[] = {without, tenSeconds, fifteenMinutes};
    std::printf("Oscilloscope on %s, %d channels at 5 ms, values moving, window %dx%d, %d s per "
                "row, blocksim in its own process, paced\n",
                qPrintable(QGuiApplication::platformName()), Channels, WindowWidth, WindowHeight,
                seconds);
    std::printf("  %-12s %8s %7s %8s %8s %-22s %-26s %-18s %-10s %-10s %6s\n", "", "polls/s",
                "share", "cpu", "X server", "poll handler med/max", "picture: wall med/max",
                "cpu med/max", "update max", "timer max", "frames");
    for (const Row& r : rows) {
        const double share = r.Rate / without.Rate;
        const bool open = &r != &rows[0];
        const double cpuTarget = &r == &rows[2] ? TargetCpu15min : TargetCpu10s;
        char shareText[32] = "";
        char cpuText[32];
        char server[32] = "";
        if (open)
            std::snprintf(shareText, sizeof shareText, "%.3f%s", share,
                          bench::Mark(share >= TargetPollShare));
        std::snprintf(cpuText, sizeof cpuText, "%.2f%%%s", r.Cpu * 100,
                      open ? bench::Mark(r.Cpu <= cpuTarget) : "");
        if (r.Server >= 0)
            std::snprintf(server, sizeof server, "%.2f%%", r.Server * 100);
        const bool busyMet = std::max({r.UpdateMaxMs, r.PaintMaxMs, r.FrameMaxMs}) <= TargetBusyMs;
        std::printf("  %-12s %8.1f %7s %8s %8s %7.3f/%7.3f ms      %7.3f/%7.3f%s ms  %6.3f/%6.3f "
                    "ms %7.3f ms %7.3f ms %6d\n",
                    r.Name, r.Rate, shareText, cpuText, server, r.HandlerMedianMs, r.HandlerMaxMs,
                    r.PaintMedianMs, r.PaintMaxMs, open ? bench::Mark(busyMet) : "",
                    r.PaintCpuMedianMs, r.PaintCpuMaxMs, r.UpdateMaxMs, r.FrameMaxMs, r.Frames);
    }
    std::printf("  whole picture of 15 minutes (new span or size), in pieces: until complete "
                "median %.3f ms, longest %.3f ms; its longest turn of the window thread median "
                "%.3f ms, longest %.3f ms (processor %.3f / %.3f ms)\n",
                bench::Percentile(wholeMs, Median), bench::Percentile(wholeMs, 1),
                bench::Percentile(wholeTurnMs, Median), bench::Percentile(wholeTurnMs, 1),
                bench::Percentile(wholeTurnCpuMs, Median), bench::Percentile(wholeTurnCpuMs, 1));
    std::printf("  history at the end: %zu rows, %.1f MB; peak resident memory %ld kB; the "
                "longest poll while the oldest rows go: %.3f ms\n",
                historyRows, historyMb, bench::PeakResidentKb(), dropMs);
    std::printf("  targets: polls/s with the oscilloscope >= %.2f of without; processor <= "
                "%.0f%% (10 s) and <= %.0f%% (15 min); a picture <= %.0f ms of the window "
                "thread.\n",
                TargetPollShare, TargetCpu10s * 100, TargetCpu15min * 100, TargetBusyMs);
    if (report) {
        const char* keys[] = {"none", "s10", "m15"};
        std::printf("REPORT platform=%s", qPrintable(QGuiApplication::platformName()));
        for (std::size_t i = 0; i < std::size(rows); ++i)
            std::printf(" scope_%s_rate=%.3f scope_%s_cpu=%.5f scope_%s_server=%.5f "
                        "scope_%s_handler_max_ms=%.4f scope_%s_paint_max_ms=%.4f "
                        "scope_%s_update_max_ms=%.4f scope_%s_paint_cpu_max_ms=%.4f",
                        keys[i], rows[i].Rate, keys[i], rows[i].Cpu, keys[i], rows[i].Server,
                        keys[i], rows[i].HandlerMaxMs, keys[i], rows[i].PaintMaxMs, keys[i],
                        rows[i].UpdateMaxMs, keys[i], rows[i].PaintCpuMaxMs);
        std::printf(" scope_whole_ms=%.4f scope_whole_turn_ms=%.4f scope_drop_ms=%.4f\n",
                    bench::Percentile(wholeMs, 1), bench::Percentile(wholeTurnMs, 1), dropMs);
    }
    delete MainForm;
    MainForm = nullptr;
    ResetLinkState();
    line.block.Stop();
    return 0;
}
