// Time of one live data exchange (command 0x84, 34 reply bytes) of the block
// link over the serial port component, set up as the program sets it up
// (5 ms input time-out), against the simulated block in its own process with
// line pacing on. The floor is the line time of the 40 bytes on the line
// (6 echo + 34 reply) at 38400 baud, 10.4 ms; the figure is the ratio to it.
//
//   bench_exchange [exchanges]     (default 300)
#include "bench/BenchLine.h"
#include "link/BlockLink.h"
#include "link/CPDrv.h"

#include "tests/support/TempWorkDir.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int DefaultExchanges = 300;
constexpr int WarmUpExchanges = 10;
constexpr int ReplyLength = 34;
constexpr int LineBytes = EchoSize + ReplyLength;
constexpr double Median = 0.5;
constexpr double Percentile99 = 0.99;
constexpr double TargetMedianRatio = 1.10;

} // namespace

int main(int argc, char** argv) {
    bench::UseOffscreenDisplay();
    QApplication app(argc, argv);
    const int exchanges = bench::CountArgument(argc, argv, DefaultExchanges);

    bench::BenchLine line;
    if (!line.Start())
        return 2;
    bench::BlockSimProcess& block = line.block;
    const TempWorkDir& dir = line.dir;
    const int& boxes = line.boxes;
    TCommPortDriver port;
    ApplyLinkPortDesign(port);
    TBlockLink link;
    link.SetPortDriver(&port);
    if (!link.OpenPort(0)) {
        std::fprintf(stderr, "cannot open COM1 in %s\n", dir.path().c_str());
        return 2;
    }

    const TCommand poll = ReadLiveDataCommand();
    auto exchange = [&] {
        FillFrame(RequestFrame, poll);
        return link.ComSendReceive(poll.Wait, poll.ReplyLength);
    };
    for (int i = 0; i < WarmUpExchanges; ++i)
        exchange();

    std::vector<double> ratios;
    ratios.reserve(size_t(exchanges));
    int failed = 0;
    const double lineMs = bench::LineTimeMs(LineBytes);
    const long logFrom = block.LogSize();
    const double cpu0 = bench::ProcessCpuSeconds();
    const double wall0 = bench::WallSeconds();
    for (int i = 0; i < exchanges; ++i) {
        const double t0 = bench::WallSeconds();
        if (!exchange())
            ++failed;
        ratios.push_back((bench::WallSeconds() - t0) * bench::MsPerSecond / lineMs);
    }
    const double wall = bench::WallSeconds() - wall0;
    const double cpu = bench::ProcessCpuSeconds() - cpu0;
    port.Disconnect();
    block.Stop();
    const int frames = block.CountFrames(logFrom, block.LogSize(), "frame 09 84");

    const double median = bench::Percentile(ratios, Median);
    const double p99 = bench::Percentile(ratios, Percentile99);
    std::printf("Live data exchange (0x84, %d bytes on the line, line time %.2f ms), "
                "%d exchanges, blocksim in its own process, paced\n",
                LineBytes, lineMs, exchanges);
    std::printf("  %-28s %8s %8s  %-8s %s\n", "figure", "ratio", "ms", "target", "");
    std::printf("  %-28s %8.3f %8.2f  <= %.2f  %s\n", "median", median, median * lineMs,
                TargetMedianRatio, bench::Verdict(median <= TargetMedianRatio));
    std::printf("  %-28s %8.3f %8.2f\n", "99th percentile", p99, p99 * lineMs);
    std::printf("  %-28s %8.3f %8.2f\n", "fastest", bench::Percentile(ratios, 0),
                bench::Percentile(ratios, 0) * lineMs);
    std::printf("  %-28s %8.3f %8.2f\n", "slowest", bench::Percentile(ratios, 1),
                bench::Percentile(ratios, 1) * lineMs);
    std::printf("  failed exchanges %d, frames sent %d (retries %d), error boxes %d\n", failed,
                frames, frames - exchanges, boxes);
    std::printf("  processor time of this process: %.1f%% of one core\n",
                wall > 0 ? cpu / wall * 100 : 0);
    ResetLinkState();
    return 0;
}
