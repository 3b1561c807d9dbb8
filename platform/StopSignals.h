#pragma once

#include <cstdint>
#include <memory>

// Ctrl+C (SIGINT), SIGTERM and SIGHUP (the terminal or the remote session
// gone) as a request to stop a recording; on Windows Ctrl+C, Ctrl+Break and
// the console window closed. While one of these lives the signals are held
// back on the thread that made it, so a poll and its line are never cut
// short; the request is taken between polls. Make it before any other
// thread starts, so that none of them takes the signals instead.
namespace platform {

class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Waits up to ms milliseconds; true as soon as a stop was asked for
    // (now or earlier), false when the time ran out.
    bool Wait(int64_t ms);

private:
    struct State; // per system
    std::unique_ptr<State> state_;
    bool stop_ = false;
};

// A reader that goes away (a closed pipe) makes writes fail instead of
// ending the program, so the failure is reported like any other.
void IgnoreBrokenPipe();

} // namespace platform
