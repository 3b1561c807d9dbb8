// Windows backend of StopSignals: a console control handler turns Ctrl+C,
// Ctrl+Break and the console window closing into an event that Wait takes.
#include "platform/StopSignals.h"

#include <windows.h>

namespace {

// The handler runs on a thread of the system's: it only sets the event.
HANDLE stopEvent = nullptr;

BOOL WINAPI OnConsoleControl(DWORD type) {
    switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        ::SetEvent(stopEvent);
        return TRUE; // taken: the program ends the recording itself
    default:
        return FALSE;
    }
}

} // namespace

namespace platform {

struct StopSignals::State {
    HANDLE event = nullptr;
};

StopSignals::StopSignals() : state_(std::make_unique<State>()) {
    state_->event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    stopEvent = state_->event;
    if (stopEvent)
        ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

StopSignals::~StopSignals() {
    if (!state_->event)
        return;
    ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    stopEvent = nullptr;
    ::CloseHandle(state_->event);
}

bool StopSignals::Wait(int64_t ms) {
    // The longest single wait the system takes short of "for ever".
    const int64_t longest = int64_t(INFINITE) - 1;
    const DWORD wait = DWORD(ms < 0 ? 0 : ms > longest ? longest : ms);
    if (!stop_ && state_->event && ::WaitForSingleObject(state_->event, wait) == WAIT_OBJECT_0)
        stop_ = true;
    return stop_;
}

void IgnoreBrokenPipe() {
    // A write to a closed pipe fails with an error here; nothing to turn off.
}

} // namespace platform
