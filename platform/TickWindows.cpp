#include "platform/Tick.h"

#include <windows.h>

namespace platform {

namespace {

constexpr uint64_t UsPerSecond = 1000000;
constexpr LONGLONG HundredNsPerUs = 10;
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
constexpr DWORD CREATE_WAITABLE_TIMER_HIGH_RESOLUTION = 0x00000002;
#endif

// The performance counter, and sleeps on a waitable timer: a high-resolution
// one where the system has it (it ends to the sub-millisecond without
// raising the whole system's timer rate), else an ordinary one.
class SystemTicks final : public TickSource {
public:
    SystemTicks() {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        frequency_ = uint64_t(f.QuadPart);
    }
    uint64_t NowUs() override {
        LARGE_INTEGER c;
        ::QueryPerformanceCounter(&c);
        const uint64_t count = uint64_t(c.QuadPart);
        return count / frequency_ * UsPerSecond + count % frequency_ * UsPerSecond / frequency_;
    }
    void SleepUs(uint64_t us) override {
        // One timer per thread: sleeps happen on several threads at once.
        thread_local TimerHandle timer;
        LARGE_INTEGER due;
        due.QuadPart = -LONGLONG(us) * HundredNsPerUs; // relative, in 100 ns
        if (timer.handle && ::SetWaitableTimer(timer.handle, &due, 0, nullptr, nullptr, FALSE))
            ::WaitForSingleObject(timer.handle, INFINITE);
        else
            ::Sleep(DWORD((us + UsPerSecond / 1000 - 1) / (UsPerSecond / 1000)));
    }

private:
    struct TimerHandle {
        TimerHandle() {
            handle = ::CreateWaitableTimerExW(
                nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
            if (!handle)
                handle = ::CreateWaitableTimerW(nullptr, TRUE, nullptr);
        }
        ~TimerHandle() {
            if (handle)
                ::CloseHandle(handle);
        }
        HANDLE handle = nullptr;
    };
    uint64_t frequency_ = 1;
};

} // namespace

TickSource& SystemTickSource() {
    static SystemTicks ticks;
    return ticks;
}

} // namespace platform
