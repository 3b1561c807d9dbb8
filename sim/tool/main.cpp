// blocksim: serves a simulated electronic block on a fresh pseudo-terminal,
// published as dosdevices/com<N> in a folder, until SIGINT or SIGTERM.

#include "sim/BlockSimulator.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <string>
#include <vector>

namespace {

constexpr int DefaultCom = 1;

// Prints the option summary to stdout for --help and to stderr after a bad option.
void Usage(FILE* to) {
    std::fprintf(to,
                 "usage: blocksim [options]\n"
                 "  --folder DIR      publish DIR/dosdevices/comN (default: current folder)\n"
                 "  --com N           port number N (default 1)\n"
                 "  --no-pacing       send bytes at once instead of at the line rate\n"
                 "  --baud N          line rate for pacing (default 38400)\n"
                 "  --frozen          no engine model: the memory does not move\n"
                 "  --fault F         inject a fault; F = MODE[:FRAMES[:ARG]]\n"
                 "                    MODE: silent dead bad-checksum refusal truncated garbage\n"
                 "                          stray slow hangup\n"
                 "                    FRAMES: a count or 'all' (default 1)\n"
                 "                    ARG: refusal code (refusal), bytes kept (truncated),\n"
                 "                         delay in ms (slow, stray)\n"
                 "                    repeat --fault to queue several, applied in order\n"
                 "  --print-path      print the slave path on stdout once serving\n"
                 "  --verbose         print every frame received on stderr\n"
                 "  --help            this text\n");
}

// Base 0 accepts decimal, 0x-prefixed hexadecimal and 0-prefixed octal. Empty text and any
// trailing character are rejected, so "12ms" fails.
bool ParseInt(const std::string& text, long& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 0);
    return end && *end == '\0';
}

// Parses MODE[:FRAMES[:ARG]]. For example, "slow:all:50" gives SlowReply on every frame with a 50
// ms delay, and "truncated:2" keeps the default half reply for two frames.
bool ParseFault(const std::string& text, sim::LineFault& fault) {
    const size_t c1 = text.find(':');
    // With no colon, substr to npos takes the whole text; the name "none" also parses here.
    if (!sim::FaultModeFromName(text.substr(0, c1), fault.mode))
        return false;
    if (c1 == std::string::npos)
        return true;
    const size_t c2 = text.find(':', c1 + 1);
    // Without a second colon the count runs to the end of the text; a count of zero or less is
    // rejected.
    const std::string frames = text.substr(c1 + 1, c2 == std::string::npos ? c2 : c2 - c1 - 1);
    long value = 0;
    if (frames == "all")
        fault.frames = sim::FaultForGood;
    else if (ParseInt(frames, value) && value > 0)
        fault.frames = int(value);
    else
        return false;
    if (c2 == std::string::npos)
        return true;
    // Rejects an empty or negative argument, and also an argument for a mode that takes none, such
    // as "silent:1:5".
    if (!ParseInt(text.substr(c2 + 1), value) || value < 0)
        return false;
    switch (fault.mode) {
    case sim::FaultMode::Refusal:
        fault.refusalCode = uint8_t(value);
        // The code must be one that IsRefusalCode recognises; otherwise the whole fault is
        // refused.
        return sim::IsRefusalCode(fault.refusalCode);
    case sim::FaultMode::Truncated:
        fault.keepBytes = int(value);
        return true;
    case sim::FaultMode::SlowReply:
    case sim::FaultMode::StrayBytes:
        fault.delayMs = int(value);
        return true;
    default:
        return false;
    }
}

// Verbose output on stderr: the request bytes, the name of the fault mode, then the reply bytes,
// all in hexadecimal.
void PrintFrame(const sim::Frame& f) {
    std::fprintf(stderr, "frame");
    for (uint8_t b : f.bytes)
        std::fprintf(stderr, " %02X", b);
    std::fprintf(stderr, " -> [%s]", sim::FaultModeName(f.fault));
    for (uint8_t b : f.reply)
        std::fprintf(stderr, " %02X", b);
    std::fprintf(stderr, "\n");
}

} // namespace

int main(int argc, char** argv) {
    std::string folder;
    int com = DefaultCom;
    bool printPath = false;
    sim::SimOptions options;
    std::vector<sim::LineFault> faults;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but comes last, or whose number fails to parse, falls
        // through to the bad-option branch and exits with 2.
        const bool hasValue = i + 1 < argc;
        long value = 0;
        if (arg == "--folder" && hasValue) {
            folder = argv[++i];
        } else if (arg == "--com" && hasValue && ParseInt(argv[i + 1], value) && value > 0) {
            com = int(value);
            ++i;
        } else if (arg == "--baud" && hasValue && ParseInt(argv[i + 1], value) && value > 0) {
            options.baud = int(value);
            ++i;
        } else if (arg == "--no-pacing") {
            options.paced = false;
        } else if (arg == "--frozen") {
            options.engine = false;
        } else if (arg == "--fault" && hasValue) {
            sim::LineFault fault;
            if (!ParseFault(argv[++i], fault)) {
                std::fprintf(stderr, "blocksim: bad fault '%s'\n", argv[i]);
                return 2;
            }
            faults.push_back(fault);
        } else if (arg == "--print-path") {
            printPath = true;
        } else if (arg == "--verbose") {
            options.onFrame = PrintFrame;
        } else if (arg == "--help") {
            Usage(stdout);
            return 0;
        } else {
            std::fprintf(stderr, "blocksim: bad option '%s'\n", arg.c_str());
            Usage(stderr);
            return 2;
        }
    }

    // The signals are taken by sigwait below; the line thread inherits the mask.
    sigset_t stopSignals;
    // SIGHUP stops the simulator too, alongside SIGINT and SIGTERM.
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    // Blocking before Start means the line thread is created with the mask. With the signals
    // blocked in every thread, they stay pending until sigwait takes them instead of ending the
    // process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    sim::BlockSimulator simulator;
    if (!simulator.Start(folder, com, options)) {
        std::fprintf(stderr, "blocksim: cannot open a pseudo-terminal or publish COM%d: %s\n", com,
                     std::strerror(errno));
        // errno is whatever the failing call inside Start left.
        return 1;
    }
    // Faults are queued in command-line order.
    for (const auto& fault : faults)
        simulator.Inject(fault);
    if (printPath) {
        std::printf("%s\n", simulator.SlavePath().c_str());
        // Flushes at once because stdout to a pipe is fully buffered; otherwise a parent waiting
        // for the path would not see it until exit.
        std::fflush(stdout);
    }
    std::fprintf(stderr, "blocksim: serving COM%d at %s (%s)\n", com, simulator.LinkPath().c_str(),
                 simulator.SlavePath().c_str());

    int signal = 0;
    // Blocks until one of the three signals arrives; which one does not matter.
    sigwait(&stopSignals, &signal);
    simulator.Stop();
    return 0;
}
