#include "tools/LiveRecorder.h"

#include "catalogue/ParameterCatalogue.h"
#include "link/LinkState.h"
#include "platform/StopSignals.h"
#include "settings/ChannelSlots.h"
#include "tools/CliExit.h"
#include "tools/CliLink.h"
#include "tools/CsvFormat.h"
#include "tools/LiveStats.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double MsPerSecond = 1000.0;
constexpr int OperationTimeSlot = 0;

// The live data window's set-up: slot 0 to the operation time counter, slot
// k to channel k. The results are not looked at: a failure shows through
// the link's report, and ChanResendFlag is cleared whatever they were.
void SendChannelSetUp(TCliLink& link, int count) {
    link.Exchange(SetChannelCommand(OperationTimeSlot, OperationTimeAddress));
    for (int k = 1; k <= count && !link.PortLost(); ++k)
        link.Exchange(SetChannelCommand(uint8_t(k), ChannelSlots[k - 1].Address));
    link.Link().ChanResendFlag = false;
}

std::vector<float> ChannelValues(int count) {
    std::vector<float> values;
    for (int r = 0; r < count; ++r) {
        const TChannelSlot& slot = ChannelSlots[r];
        values.push_back(
            ChannelValue(LiveDataWord(ResponseBuffer, r + 1), slot.IsSigned != 0, slot.Divisor));
    }
    return values;
}

double MsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace

int RunLive(TCliLink& link, const TLiveRun& run, TStopSignals& stop, std::FILE* out) {
    const int count = run.ChannelCount;
    int writeError = 0;
    auto write = [&](const std::string& line) {
        if (WriteLine(out, line))
            return true;
        writeError = errno;
        return false;
    };
    bool written = write(CsvHeader(ChannelSlots, count));
    if (written)
        SendChannelSetUp(link, count);

    TLiveStats stats;
    const double limitMs = run.Seconds * MsPerSecond;
    Clock::time_point firstPoll;
    Clock::time_point lastTick;
    // A lost port does not end the recording: each poll looks for it again,
    // and the recording goes on when it is back, the time between showing
    // as missing lines.
    while (written) {
        // The period runs from the end of the last tick, as the window's
        // threaded timer runs it; a time limit may cut the last one short.
        double waitMs = run.PeriodMs;
        bool last = false;
        if (stats.Polls > 0 && limitMs > 0) {
            const double leftMs = limitMs - MsBetween(firstPoll, Clock::now());
            if (leftMs <= waitMs) {
                waitMs = leftMs;
                last = true;
            }
        }
        if (stop.Wait(int64_t(waitMs)) || last)
            break;

        const Clock::time_point tick = Clock::now();
        if (stats.Polls > 0)
            stats.Cycles.Add(
                std::chrono::duration_cast<std::chrono::microseconds>(tick - lastTick));
        lastTick = tick;
        if (link.Link().ChanResendFlag)
            SendChannelSetUp(link, count);

        const Clock::time_point poll = Clock::now();
        if (stats.Polls++ == 0)
            firstPoll = poll;
        // A reply to a poll sent before the set-up was sent again (the link
        // came back during this very poll) may hold other words: not written.
        if (link.Exchange(ReadLiveDataCommand()) && !link.Link().ChanResendFlag) {
            const long ms = long(MsBetween(firstPoll, poll));
            const float operationTime =
                OperationTimeSeconds(LiveDataWord(ResponseBuffer, OperationTimeSlot));
            written = write(CsvRow(ms, ChannelValues(count), operationTime));
            stats.Lines += written ? 1 : 0;
        }
        if (run.Count > 0 && stats.Polls >= run.Count)
            break;
    }

    if (run.Stats) {
        stats.FailedExchanges = link.FailedExchanges();
        stats.Retries = link.Retries();
        stats.Reopens = link.Reopens();
        std::fputs(StatsText(stats).c_str(), stderr);
    }
    if (!written) {
        std::fprintf(stderr, "%s: cannot write the recording: %s\n", CliName,
                     std::strerror(writeError));
        return ExitOutput;
    }
    return link.PortLost() || ComErrorShown ? ExitNoAnswer : ExitOk;
}
