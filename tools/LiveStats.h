#pragma once

#include "record/CycleTimes.h"

#include <string>

// Counts of a recording and the time from the start of one poll to the start
// of the next (the cycle: period, exchange and the hand-over between them).
struct TLiveStats {
    long Polls = 0;
    long Lines = 0; // polls the block answered
    long FailedExchanges = 0;
    long Retries = 0; // requests repeated after a failed try
    long Reopens = 0; // times a lost port was found again
    TCycleTimes Cycles;
};

// Two lines for standard error: the counts, then the cycle's median and
// 99th percentile in milliseconds (point separator whatever the locale).
std::string StatsText(const TLiveStats& stats);
