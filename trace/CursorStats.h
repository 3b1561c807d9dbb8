#pragma once

#include "trace/TraceData.h"

#include <cstddef>

// What two cursors read on one channel: the sample nearest to each cursor,
// and the samples between the two cursors' times (both ends included).
struct TCursorStats {
    double msA = 0;   // time of the sample at cursor A
    double msB = 0;   // time of the sample at cursor B
    float valueA = 0; // its value
    float valueB = 0;
    double deltaMs = 0;    // msB - msA
    double deltaValue = 0; // valueB - valueA
    std::size_t count = 0; // samples between the cursors
    float min = 0;
    float max = 0;
    double mean = 0;
};

// False when the data is empty. The cursors may be in any order.
bool CursorStats(const TTraceData& data, std::size_t channel, double cursorA, double cursorB,
                 TCursorStats& out);
