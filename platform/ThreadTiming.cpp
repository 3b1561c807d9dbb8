#include "platform/ThreadTiming.h"

#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace platform {

bool SetThreadTimerSlack(uint32_t slackNs) {
#if defined(__linux__)
    // 0 would mean "back to the default"; the smallest real slack is 1 ns.
    const unsigned long slack = slackNs == 0 ? 1 : slackNs;
    return ::prctl(PR_SET_TIMERSLACK, slack, 0, 0, 0) == 0;
#else
    (void)slackNs;
    return false;
#endif
}

} // namespace platform
