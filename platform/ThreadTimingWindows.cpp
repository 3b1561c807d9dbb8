/*
 * Windows side of the thread timing calls: there is no per-thread timer slack, and each scheduling
 * level maps to one of the system's relative thread priorities.
 */
#include "platform/ThreadTiming.h"

#include <windows.h>

namespace platform {

bool SetThreadTimerSlack(uint32_t) {
    // Waits end on the system's timer tick; there is no per-thread slack.
    return false;
}

bool SetThreadLevel(ThreadLevel level) {
    // A value outside the enumeration matches no case and keeps the normal priority.
    int priority = THREAD_PRIORITY_NORMAL;
    switch (level) {
    case ThreadLevel::Idle:
        priority = THREAD_PRIORITY_IDLE;
        break;
    case ThreadLevel::Lowest:
        priority = THREAD_PRIORITY_LOWEST;
        break;
    case ThreadLevel::Lower:
        priority = THREAD_PRIORITY_BELOW_NORMAL;
        break;
    case ThreadLevel::Normal:
        priority = THREAD_PRIORITY_NORMAL;
        break;
    case ThreadLevel::Higher:
        priority = THREAD_PRIORITY_ABOVE_NORMAL;
        break;
    case ThreadLevel::Highest:
        priority = THREAD_PRIORITY_HIGHEST;
        break;
    case ThreadLevel::TimeCritical:
        priority = THREAD_PRIORITY_TIME_CRITICAL;
        break;
    }
    // SetThreadPriority returns nonzero on success; when it fails, the thread keeps the priority
    // it had.
    return ::SetThreadPriority(::GetCurrentThread(), priority) != 0;
}

} // namespace platform
