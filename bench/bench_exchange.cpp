// Time of one live data exchange (command 0x84, 34 reply bytes) of the block
// link over the serial port component, set up as the program sets it up,
// against the simulated block in its own process with line pacing on.
//
// Two floors in the same run: the simulator's own minimum (its turnaround
// before the first byte and the line time of the other 39 of the 40 bytes on
// the line), and a trivial raw client on the same line (termios, write the
// request, poll() and read() until the 40 bytes are in), which shows what
// the machine adds to that minimum. The two clients take turns in blocks, so
// a change in the machine's load hits both alike. Processor time per
// exchange is that of this whole process over each client's blocks.
//
//   bench_exchange [exchanges] [--report]     (default 300 per client)
//
// --report adds one line "REPORT key=value ..." for scripts/bench.sh.
#include "bench/BenchLine.h"
#include "link/BlockLink.h"
#include "link/CPDrv.h"
#include "sim/BlockSimulator.h"

#include "tests/support/TempWorkDir.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int DefaultExchanges = 300;
constexpr int Rounds = 4; // blocks per client, taking turns
constexpr int WarmUpExchanges = 10;
constexpr int ReplyLength = 34;
constexpr int LineBytes = EchoSize + ReplyLength;
constexpr int RawWaitMs = 100; // the raw client's give-up time for a silent line
constexpr double Median = 0.5;
constexpr double Percentile99 = 0.99;
constexpr double TargetMedianRatio = 1.02;

struct Client {
    std::vector<double> Ms; // exchange times
    double CpuSeconds = 0;
    int Failed = 0;
};

// The trivial client: raw line at 38400 8N1, drop stale input, write the
// request, read until the 40 bytes are in.
class RawClient {
public:
    bool Open(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0)
            return false;
        termios t{};
        ::tcgetattr(fd_, &t);
        ::cfmakeraw(&t);
        ::cfsetispeed(&t, B38400);
        ::cfsetospeed(&t, B38400);
        return ::tcsetattr(fd_, TCSANOW, &t) == 0;
    }
    ~RawClient() { Close(); }
    void Close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    bool Exchange(const uint8_t* request, uint8_t* reply) {
        ::tcflush(fd_, TCIFLUSH);
        if (::write(fd_, request, RequestSize) != RequestSize)
            return false;
        int got = 0;
        while (got < LineBytes) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, RawWaitMs) <= 0)
                return false;
            const ssize_t n = ::read(fd_, reply + got, size_t(LineBytes - got));
            if (n > 0)
                got += int(n);
        }
        return true;
    }

private:
    int fd_ = -1;
};

void PrintRow(const char* name, const std::vector<double>& ms, double floorMs) {
    const double median = bench::Percentile(ms, Median);
    const double p99 = bench::Percentile(ms, Percentile99);
    std::printf("  %-26s %8.2f %8.2f %8.2f %8.2f  %6.3f %6.3f\n", name, median, p99,
                bench::Percentile(ms, 0), bench::Percentile(ms, 1), median / floorMs,
                p99 / floorMs);
}

} // namespace

int main(int argc, char** argv) {
    bench::UseOffscreenDisplay();
    QApplication app(argc, argv);
    const int exchanges = bench::CountArgument(argc, argv, DefaultExchanges);
    const int perBlock = std::max(1, exchanges / Rounds);
    const bool report = bench::HasFlag(argc, argv, "--report");

    bench::BenchLine line;
    if (!line.Start())
        return 2;
    bench::BlockSimProcess& block = line.block;
    const TempWorkDir& dir = line.dir;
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
    FillFrame(RequestFrame, poll);
    RequestFrame[RequestSize - 1] = FrameChecksum(RequestFrame);
    const TRequestFrame rawRequest = RequestFrame;

    Client ours;
    Client raw;
    const long logFrom = block.LogSize();
    for (int round = 0; round < Rounds; ++round) {
        if (!port.Connected() && !port.Connect())
            return 2;
        for (int i = 0; i < WarmUpExchanges; ++i)
            exchange();
        double cpu0 = bench::ProcessCpuSeconds();
        for (int i = 0; i < perBlock; ++i) {
            const double t0 = bench::WallSeconds();
            if (!exchange())
                ++ours.Failed;
            ours.Ms.push_back((bench::WallSeconds() - t0) * bench::MsPerSecond);
        }
        ours.CpuSeconds += bench::ProcessCpuSeconds() - cpu0;
        port.Disconnect();

        RawClient client;
        if (!client.Open(block.SlavePath()))
            return 2;
        uint8_t reply[LineBytes];
        for (int i = 0; i < WarmUpExchanges; ++i)
            client.Exchange(rawRequest.Bytes, reply);
        cpu0 = bench::ProcessCpuSeconds();
        for (int i = 0; i < perBlock; ++i) {
            const double t0 = bench::WallSeconds();
            if (!client.Exchange(rawRequest.Bytes, reply))
                ++raw.Failed;
            raw.Ms.push_back((bench::WallSeconds() - t0) * bench::MsPerSecond);
        }
        raw.CpuSeconds += bench::ProcessCpuSeconds() - cpu0;
    }
    const int oursTotal = int(ours.Ms.size());
    block.Stop();
    // Every request of either client is one frame; ours repeats a request
    // after a failed try.
    const int frames = block.CountFrames(logFrom, block.LogSize(), "frame 09 84");
    const int retries = frames - oursTotal - int(raw.Ms.size()) - 2 * Rounds * WarmUpExchanges;

    const sim::SimOptions sim;
    const double floorMs = bench::SimMinimumMs(LineBytes, sim.turnaroundUs, sim.baud);
    const double median = bench::Percentile(ours.Ms, Median);
    std::printf("Live data exchange (0x84, %d bytes on the line), %d exchanges per client in %d "
                "blocks each, blocksim in its own process, paced; simulator minimum %.2f ms "
                "(%d us turnaround, %d more bytes at %d baud)\n",
                LineBytes, oursTotal, Rounds, floorMs, sim.turnaroundUs, LineBytes - 1, sim.baud);
    std::printf("  %-26s %8s %8s %8s %8s  %6s %6s\n", "client (ms)", "median", "p99", "fastest",
                "slowest", "med/min", "p99/min");
    PrintRow("block link (ours)", ours.Ms, floorMs);
    PrintRow("raw termios + poll()", raw.Ms, floorMs);
    const double oursCpuMs = ours.CpuSeconds * bench::MsPerSecond / oursTotal;
    const double rawCpuMs = raw.CpuSeconds * bench::MsPerSecond / double(raw.Ms.size());
    std::printf("  median against the simulator's minimum: %.3f (target <= %.2f) %s\n",
                median / floorMs, TargetMedianRatio,
                median / floorMs <= TargetMedianRatio ? "" : "MISSED");
    std::printf("  processor time per exchange: ours %.3f ms, raw client %.3f ms\n", oursCpuMs,
                rawCpuMs);
    std::printf("  ours: failed %d, retries %d, error boxes %d; raw client failed %d\n",
                ours.Failed, retries, line.boxes, raw.Failed);
    if (report)
        std::printf("REPORT exchange_median_ms=%.4f exchange_p99_ms=%.4f floor_ms=%.4f "
                    "raw_median_ms=%.4f raw_p99_ms=%.4f cpu_ms=%.4f raw_cpu_ms=%.4f "
                    "failed=%d retries=%d\n",
                    median, bench::Percentile(ours.Ms, Percentile99), floorMs,
                    bench::Percentile(raw.Ms, Median), bench::Percentile(raw.Ms, Percentile99),
                    oursCpuMs, rawCpuMs, ours.Failed, retries);
    ResetLinkState();
    return 0;
}
