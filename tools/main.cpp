// quenbor-cli: the block's identification, working times and faults, fault
// clearing, and live data recorded as CSV, on the same link as the windows
// and without any window.

#include "platform/StopSignals.h"
#include "settings/ChannelSlots.h"
#include "settings/ReceiveSettings.h"
#include "settings/StoreFile.h"
#include "tools/CliArgs.h"
#include "tools/CliCommands.h"
#include "tools/CliExit.h"
#include "tools/CliLink.h"
#include "tools/LiveRecorder.h"
#include "tools/PortsCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The settings as the program reads them at start; the file is never
// written. Channels given on the command line replace the stored ones.
void LoadReceiveSettings(const TCliOptions& options) {
    LoadSettings(StoreFileName, ReceiveSettings);
    if (options.HasChannels) {
        ReceiveSettings.ChannelCount = int32_t(options.ChannelRows.size());
        for (std::size_t k = 0; k < options.ChannelRows.size(); ++k)
            ReceiveSettings.ChannelParam[k] = options.ChannelRows[k];
    }
    FillChannelSlots(ReceiveSettings, ChannelSlots);
}

int Live(TCliLink& link, const TCliOptions& options, platform::StopSignals& stop) {
    std::FILE* out = stdout;
    if (!options.Output.empty()) {
        out = std::fopen(options.Output.c_str(), "w");
        if (!out) {
            std::fprintf(stderr, "%s: cannot write %s: %s\n", CliName, options.Output.c_str(),
                         std::strerror(errno));
            return ExitOutput;
        }
    }
    TLiveRun run;
    run.PeriodMs =
        options.PeriodMs > 0 ? options.PeriodMs : InputPeriods[ReceiveSettings.PeriodIndex];
    run.ChannelCount = ReceiveSettings.ChannelCount;
    run.Count = options.Count;
    run.Seconds = options.Seconds;
    run.Stats = options.Stats;
    run.Meta = options.Meta;
    int status = RunLive(link, run, stop, out);
    if (out != stdout && std::fclose(out) != 0 && status != ExitOutput) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", CliName, options.Output.c_str(),
                     std::strerror(errno));
        status = ExitOutput;
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    TCliOptions options;
    std::string error;
    if (!ParseCliArguments(args, options, error)) {
        std::fputs(UsageText(), stderr);
        std::fprintf(stderr, "\n%s: %s\n", CliName, error.c_str());
        return ExitUsage;
    }
    if (options.Command == TCliCommand::Help) {
        return Print(stdout, UsageText());
    }

    if (options.Command == TCliCommand::Ports)
        return RunPorts(options, stdout);

    platform::IgnoreBrokenPipe();
    // Before anything can start a thread: the stop signals are held back on
    // every thread, and taken between polls.
    std::unique_ptr<platform::StopSignals> stop;
    if (options.Command == TCliCommand::Live)
        stop = std::make_unique<platform::StopSignals>();
    // The link's components take the standard loop of this thread as their
    // host (LinkHost): the exchange reads inside each call and the port's
    // idle polling stays paused, so the loop never needs to turn here.

    LoadReceiveSettings(options);
    TCliLink link;
    if (options.TimeoutMs > 0)
        link.SetInputTimeout(options.TimeoutMs);
    if (options.Trace)
        link.EnableTrace();
    if (!link.Open(options.Port, ReceiveSettings.PortIndex))
        return ExitPort;

    switch (options.Command) {
    case TCliCommand::Ident:
        return RunIdent(link, stdout);
    case TCliCommand::Times:
        return RunTimes(link, stdout);
    case TCliCommand::Faults:
        return RunFaults(link, stdout);
    case TCliCommand::Clear:
        return RunClear(link, options, stdout);
    case TCliCommand::Live:
        return Live(link, options, *stop);
    case TCliCommand::None:
    case TCliCommand::Help:
    case TCliCommand::Ports:
        break;
    }
    return ExitUsage;
}
