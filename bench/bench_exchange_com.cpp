// Time of one live data exchange (command 0x84, 40 bytes on the line) of the
// block link over the serial port component, on a port named on the command
// line, against a simulator running outside this program. The same source
// builds for Linux (the port is dosdevices/comN in the current folder) and
// for Windows (\\.\COMn), so the two builds can be set side by side on the
// same simulator (scripts/wine-test.sh runs both).
//
//   bench_exchange_com PORT [exchanges]     (default 1000)
//
// Prints one line "REPORT exchanges=N failed=F median_ms=M p99_ms=P min_ms=L".
#include "link/BlockLink.h"
#include "link/CPDrv.h"
#include "link/LinkState.h"
#include "platform/PortName.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int DefaultExchanges = 1000;
constexpr int WarmUpExchanges = 10;
constexpr int LiveSlots = 16;
constexpr int32_t OperationTimeAddress = 0xF6B0;
constexpr double Median = 0.5;
constexpr double Percentile99 = 0.99;

double At(std::vector<double> sorted, double share) {
    return sorted[size_t(share * double(sorted.size() - 1))];
}

} // namespace

int main(int argc, char** argv) {
    unsigned number = 0;
    if (argc < 2 || !platform::ParseComPortName(argv[1], number)) {
        std::fprintf(stderr, "usage: bench_exchange_com \\\\.\\COMn [exchanges]\n");
        return 2;
    }
    const int exchanges = argc > 2 ? std::max(1, std::atoi(argv[2])) : DefaultExchanges;
    TCommPortDriver port;
    ApplyLinkPortDesign(port);
    TBlockLink link(&port);
    if (!link.OpenPort(int32_t(number) - 1)) {
        std::fprintf(stderr, "bench_exchange_com: %s does not open\n", argv[1]);
        return 1;
    }
    // Every slot bound, as the live data window binds 15 channels.
    for (int slot = 0; slot < LiveSlots; ++slot)
        link.Exchange(SetChannelCommand(uint8_t(slot), OperationTimeAddress));
    for (int k = 0; k < WarmUpExchanges; ++k)
        link.Exchange(ReadLiveDataCommand());

    using Clock = std::chrono::steady_clock;
    std::vector<double> ms;
    int failed = 0;
    for (int k = 0; k < exchanges; ++k) {
        const Clock::time_point start = Clock::now();
        const bool ok = link.Exchange(ReadLiveDataCommand());
        const std::chrono::duration<double, std::milli> took = Clock::now() - start;
        if (ok)
            ms.push_back(took.count());
        else
            ++failed;
    }
    if (ms.empty()) {
        std::fprintf(stderr, "bench_exchange_com: no exchange was answered\n");
        return 1;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("REPORT exchanges=%d failed=%d median_ms=%.3f p99_ms=%.3f min_ms=%.3f\n", exchanges,
                failed, At(ms, Median), At(ms, Percentile99), ms.front());
    return 0;
}
