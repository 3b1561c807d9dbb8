#include "platform/ThreadTiming.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

namespace platform {

bool SetThreadTimerSlack(uint32_t slackNs) {
    // 0 would mean "back to the default"; the smallest real slack is 1 ns.
    const unsigned long slack = slackNs == 0 ? 1 : slackNs;
    return ::prctl(PR_SET_TIMERSLACK, slack, 0, 0, 0) == 0;
}

bool SetThreadLevel(ThreadLevel level) {
    // The time-sharing policy has one static priority for every thread, and
    // the real-time ones need privileges: the idle level gets the idle
    // policy, every other level the ordinary one.
    const int policy = level == ThreadLevel::Idle ? SCHED_IDLE : SCHED_OTHER;
    sched_param param{};
    param.sched_priority = 0;
    return ::pthread_setschedparam(::pthread_self(), policy, &param) == 0;
}

} // namespace platform
