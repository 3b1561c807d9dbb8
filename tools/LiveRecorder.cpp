#include "tools/LiveRecorder.h"

#include "catalogue/ParameterCatalogue.h"
#include "link/CPDrv.h"
#include "link/LinkState.h"
#include "platform/RecordClock.h"
#include "platform/RecordFile.h"
#include "platform/StopSignals.h"
#include "record/BlockState.h"
#include "record/Recorder.h"
#include "settings/ChannelSlots.h"
#include "tools/CliExit.h"
#include "tools/CliLink.h"
#include "tools/LiveStats.h"

#include <chrono>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double MsPerSecond = 1000.0;
constexpr int OperationTimeSlot = 0;
constexpr int WriterWaitMs = 60000; // for the file's last lines; a stuck disk gives up
constexpr const char* OutputName = "output";

// The live data window's set-up: slot 0 to the operation time counter, slot
// k to channel k. The results are not looked at: a failure shows through
// the link's report, and ChanResendFlag is cleared whatever they were.
void SendChannelSetUp(TCliLink& link, int count) {
    link.Exchange(SetChannelCommand(OperationTimeSlot, OperationTimeAddress));
    for (int k = 1; k <= count && !link.PortLost(); ++k)
        link.Exchange(SetChannelCommand(uint8_t(k), ChannelSlots[k - 1].Address));
    link.Link().ChanResendFlag = false;
}

// An exchange that refuses at once while the port is lost.
TBlockExchange LinkExchange(TCliLink& link) {
    return [&link](const TCommand& command) { return !link.PortLost() && link.Exchange(command); };
}

TRecordStart RecordStart(TCliLink& link, const TLiveRun& run) {
    TRecordStart start;
    start.Program = std::string(CliName) + " " + ProgramVersion;
    start.Start = platform::LocalTimeNow();
    start.Port = PortDescription(link.PortName());
    start.PeriodMs = run.PeriodMs;
    start.Block = ReadBlockState(LinkExchange(link));
    return start;
}

double MsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace

int RunLive(TCliLink& link, const TLiveRun& run, platform::StopSignals& stop, std::FILE* out) {
    const int count = run.ChannelCount;
    const TRecordChannels channels = ChannelDefs(count);
    TRecorderOptions options;
    options.Meta = run.Meta;
    options.PrerollRows = 0; // from the first poll on
    options.FlushMs = 0;     // each line as it comes
    TRecorder recorder(channels, options);
    const TRecordStart start = run.Meta ? RecordStart(link, run) : TRecordStart();
    recorder.Start(platform::RecordFileOnStream(out, OutputName), start, 0);
    if (recorder.WaitWritten(WriterWaitMs) && recorder.Recording())
        SendChannelSetUp(link, count);

    TLiveStats stats;
    const double limitMs = run.Seconds * MsPerSecond;
    Clock::time_point firstPoll;
    Clock::time_point lastTick;
    int64_t lostSinceMs = -1; // the first poll of a lost link
    std::string lostReason;
    int64_t lastPollMs = 0;
    // A lost port does not end the recording: each poll looks for it again,
    // and the recording goes on when it is back, the time between showing
    // as missing lines.
    while (recorder.Recording()) {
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
        lastPollMs = int64_t(MsBetween(firstPoll, poll));
        // A reply to a poll sent before the set-up was sent again (the link
        // came back during this very poll) may hold other words: not written.
        if (link.Exchange(ReadLiveDataCommand()) && !link.Link().ChanResendFlag) {
            if (lostSinceMs >= 0)
                recorder.Gap(lostSinceMs, lastPollMs, lostReason);
            lostSinceMs = -1;
            recorder.Add(MakeRecordRow(lastPollMs, ResponseBuffer, channels));
            ++stats.Lines;
        } else if (lostSinceMs < 0) {
            lostSinceMs = lastPollMs;
            lostReason = link.Link().LastOutcomeText();
        }
        if (run.Count > 0 && stats.Polls >= run.Count)
            break;
    }
    if (lostSinceMs >= 0)
        recorder.Gap(lostSinceMs, lastPollMs, lostReason);

    stats.FailedExchanges = link.FailedExchanges();
    stats.Retries = link.Retries();
    stats.Reopens = link.Reopens();
    TRecordEnd end;
    end.Polls = stats.Polls;
    end.FailedExchanges = stats.FailedExchanges;
    end.Retries = stats.Retries;
    end.MedianMs = stats.Cycles.NearestRankMs(MedianShare);
    end.P99Ms = stats.Cycles.NearestRankMs(Percentile99Share);
    if (run.Meta && recorder.Recording() && !ComErrorShown)
        end.FaultsRead = ReadStoredFaults(LinkExchange(link), end.Faults);
    recorder.Stop(end);
    recorder.WaitWritten(WriterWaitMs);
    stats.Lines -= recorder.DroppedRows();
    if (recorder.DroppedRows() > 0)
        std::fprintf(stderr, "%s: %ld lines were dropped: the output did not take them in time\n",
                     CliName, recorder.DroppedRows());

    if (run.Stats)
        std::fputs(StatsText(stats).c_str(), stderr);
    TRecordFailure failure;
    if (recorder.TakeFailure(failure)) {
        std::fprintf(stderr, "%s: cannot write the recording: %s\n", CliName,
                     failure.Reason.c_str());
        return ExitOutput;
    }
    return link.PortLost() || ComErrorShown ? ExitNoAnswer : ExitOk;
}
