// Start-up time of the program to its main window mapped on the X server,
// against a bare Qt window built the same way (bench_barewindow), and the
// peak resident memory (VmHWM) of each once its window is up. A third
// target, the bare window with one line of text (bench_barewindow --text),
// shows what the font database costs every window with text. Each run starts
// the executable afresh from fork and exec and waits for the server to report
// a top-level window mapped; the two take turns, several runs each, and the
// medians are printed. Needs an X server in DISPLAY (scripts/bench.sh starts
// Xvfb). The program finds the simulated block as COM1 in the folder it
// starts in, so its port opens as it would on a real line.
//
//   bench_startup PROGRAM BARE_WINDOW [runs] [--report]     (default 9 runs)
#include "bench/BlockSimProcess.h"
#include "tests/support/TempWorkDir.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <string>
#include <vector>

namespace {

constexpr int DefaultRuns = 9;
constexpr int MapWaitMs = 20000; // a start that takes longer counts as failed
constexpr int SettleMs = 500;    // after the map, before reading the memory
constexpr double Median = 0.5;

struct Target {
    std::string Path;
    const char* Argument; // or null
    const char* Name;
    std::vector<double> StartMs;
    std::vector<double> PeakKb;
};

// Waits for the next top-level window mapped; false on time-out.
bool WaitForMap(xcb_connection_t* x, int timeoutMs) {
    const double end = bench::WallSeconds() + timeoutMs / bench::MsPerSecond;
    for (;;) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(x)) {
            const bool mapped = (e->response_type & ~0x80) == XCB_MAP_NOTIFY;
            std::free(e);
            if (mapped)
                return true;
        }
        const int left = int((end - bench::WallSeconds()) * bench::MsPerSecond);
        if (left <= 0 || xcb_connection_has_error(x))
            return false;
        pollfd p{xcb_get_file_descriptor(x), POLLIN, 0};
        ::poll(&p, 1, left);
    }
}

void Drain(xcb_connection_t* x) {
    while (xcb_generic_event_t* e = xcb_poll_for_event(x))
        std::free(e);
}

// One start: fork, exec, wait for the map; then the peak memory, then stop.
bool RunOnce(xcb_connection_t* x, Target& target) {
    Drain(x);
    const double t0 = bench::WallSeconds();
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        ::execl(target.Path.c_str(), target.Path.c_str(), target.Argument,
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const bool mapped = WaitForMap(x, MapWaitMs);
    const double t1 = bench::WallSeconds();
    if (mapped) {
        ::usleep(SettleMs * 1000);
        target.StartMs.push_back((t1 - t0) * bench::MsPerSecond);
        target.PeakKb.push_back(double(bench::PeakResidentKb(std::to_string(pid))));
    }
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return mapped;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    bool report = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--report")
            report = true;
        else
            args.push_back(argv[i]);
    }
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_startup PROGRAM BARE_WINDOW [runs] [--report]\n");
        return 2;
    }
    const int runs = args.size() > 2 ? std::max(1, std::atoi(args[2].c_str())) : DefaultRuns;
    Target program{args[0], nullptr, "program (main window)", {}, {}};
    Target bare{args[1], nullptr, "bare Qt window", {}, {}};
    Target text{args[1], "--text", "bare window with text", {}, {}};
    for (Target* t : {&program, &bare, &text})
        if (t->Path.find('/') != std::string::npos && t->Path[0] != '/') {
            char cwd[4096];
            if (::getcwd(cwd, sizeof cwd))
                t->Path = std::string(cwd) + "/" + t->Path;
        }

    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "bench_startup: no X server in DISPLAY\n");
        return 2;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    TempWorkDir dir; // the programs start here and find COM1 here
    bench::BlockSimProcess block;
    if (!block.Start(dir.path()))
        return 2;
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);

    int failed = 0;
    for (int run = 0; run < runs; ++run) {
        // Take turns, the first one alternating, so that a slow spell of the
        // machine hits both alike.
        Target* order[3] = {&program, &bare, &text};
        std::rotate(order, order + run % 3, order + 3);
        for (Target* t : order)
            failed += RunOnce(x, *t) ? 0 : 1;
    }
    block.Stop();
    xcb_disconnect(x);

    std::printf("Start-up to the main window mapped (X server in DISPLAY), %d runs each, medians\n",
                runs);
    std::printf("  %-24s %10s %10s %12s\n", "", "start ms", "fastest", "peak RSS kB");
    for (Target* t : {&program, &bare, &text})
        std::printf("  %-24s %10.1f %10.1f %12.0f\n", t->Name,
                    bench::Percentile(t->StartMs, Median), bench::Percentile(t->StartMs, 0),
                    bench::Percentile(t->PeakKb, Median));
    const double ratio =
        bench::Percentile(program.StartMs, Median) / bench::Percentile(bare.StartMs, Median);
    std::printf("  program / bare window: %.2f (target <= 1.30)%s; failed starts %d\n", ratio,
                ratio <= 1.30 ? "" : " MISSED", failed);
    if (report)
        std::printf(
            "REPORT start_ms=%.2f bare_start_ms=%.2f text_start_ms=%.2f "
            "start_peak_kb=%.0f bare_peak_kb=%.0f text_peak_kb=%.0f start_failed=%d\n",
            bench::Percentile(program.StartMs, Median), bench::Percentile(bare.StartMs, Median),
            bench::Percentile(text.StartMs, Median), bench::Percentile(program.PeakKb, Median),
            bench::Percentile(bare.PeakKb, Median), bench::Percentile(text.PeakKb, Median), failed);
    return 0;
}
