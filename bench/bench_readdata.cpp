// Processor time that ReadData spends on the block link's typical reads,
// against a pseudo-terminal peer:
//  - waiting out a 5 ms silence (the input time-out of the block link);
//  - reading a 40-byte reply whose bytes arrive paced at 38400 baud.
// A loop that spins on the input queue would use 100% of the wall time; a
// loop that waits with poll() should use a small fraction of it.
//
// Run: build/bench/bench_readdata [rounds]
#include "link/CPDrv.h"
#include "platform/Tick.h"

#include "tests/support/PtyPair.h"
#include "tests/support/TempWorkDir.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <time.h>

namespace {

constexpr uint32_t kLinkRate = 38400;
constexpr uint32_t kBitsPerByte = 10;
constexpr long kNsPerSecond = 1000000000L;
constexpr long kByteNs = kNsPerSecond / (kLinkRate / kBitsPerByte); // 260 µs
constexpr uint32_t kInputTimeoutMs = 5;
constexpr uint32_t kReplyBytes = 40;
constexpr int kDefaultRounds = 200;
// The target: ReadData may use at most this share of the wall time.
constexpr double kMaxCpuShare = 0.2;

double Seconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / kNsPerSecond;
}

struct Measure {
    double wall = 0;
    double cpu = 0;
    double share() const { return wall > 0 ? cpu / wall : 0; }
};

// Times fn on this thread: wall clock and this thread's processor time.
template <class Fn> Measure Time(Fn fn) {
    const double w0 = Seconds(CLOCK_MONOTONIC);
    const double c0 = Seconds(CLOCK_THREAD_CPUTIME_ID);
    fn();
    return {Seconds(CLOCK_MONOTONIC) - w0, Seconds(CLOCK_THREAD_CPUTIME_ID) - c0};
}

// Writes count bytes from the far end, one every byte time.
void SendPaced(const PtyPair& pty, uint32_t count) {
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (uint32_t i = 0; i < count; ++i) {
        next.tv_nsec += kByteNs;
        if (next.tv_nsec >= kNsPerSecond) {
            next.tv_nsec -= kNsPerSecond;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        pty.write({uint8_t(i)});
    }
}

void Report(const char* what, const Measure& m, int rounds) {
    std::printf("%-34s wall %8.3f ms/read  cpu %8.3f ms/read  cpu share %5.1f%%  %s\n", what,
                m.wall * 1000 / rounds, m.cpu * 1000 / rounds, m.share() * 100,
                m.share() <= kMaxCpuShare ? "ok" : "TOO HIGH");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : kDefaultRounds;
    TempWorkDir dir;
    PtyPair pty;
    if (!pty.ok() || !dir.linkComPort(1, pty.slavePath())) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 2;
    }
    TCommPortDriver port;
    port.SetPort(pnCOM1);
    port.SetBaudRateValue(kLinkRate);
    port.SetInputTimeout(kInputTimeoutMs);
    if (!port.Connect()) {
        std::fprintf(stderr, "cannot open the line\n");
        return 2;
    }
    port.PausePolling();
    uint8_t buf[kReplyBytes];

    uint32_t silentBytes = 0;
    const Measure silence = Time([&] {
        for (int i = 0; i < rounds; ++i)
            silentBytes += port.ReadData(buf, kReplyBytes);
    });

    // A peer thread held off the processor for more than the time-out (a
    // busy machine) cuts a reply short; such rounds are counted and their
    // rest is dropped so the next round starts clean.
    int shortReads = 0;
    Measure reply;
    for (int i = 0; i < rounds; ++i) {
        std::thread peer([&] { SendPaced(pty, kReplyBytes); });
        uint32_t got = 0;
        const Measure one = Time([&] { got = port.ReadData(buf, kReplyBytes); });
        peer.join();
        if (got != kReplyBytes) {
            ++shortReads;
            port.FlushBuffers(true, false);
        }
        reply.wall += one.wall;
        reply.cpu += one.cpu;
    }

    std::printf("ReadData, %d rounds, input time-out %u ms, %u baud\n", rounds, kInputTimeoutMs,
                kLinkRate);
    Report("5 ms silence (0 bytes)", silence, rounds);
    Report("40 bytes paced at the line rate", reply, rounds);
    std::printf("short replies (peer stalled past the time-out): %d of %d\n", shortReads, rounds);
    if (silentBytes != 0)
        std::printf("unexpected bytes during silence: %u\n", silentBytes);
    return silentBytes == 0 && silence.share() <= kMaxCpuShare && reply.share() <= kMaxCpuShare ? 0
                                                                                                : 1;
}
