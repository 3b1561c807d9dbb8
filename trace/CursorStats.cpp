/*
 * Snaps each cursor to its nearest row for the A and B values and their deltas, then takes count,
 * min, max and mean over the rows between the cursors' times.
 */
#include "trace/CursorStats.h"

#include <algorithm>

bool CursorStats(const TTraceData& data, std::size_t channel, double cursorA, double cursorB,
                 TCursorStats& out) {
    // False also for a channel past the last one; out is then left untouched.
    if (data.Empty() || channel >= data.ChannelCount())
        return false;
    // Reset first, so when no row lies between the cursors min, max and mean read 0, not earlier
    // values.
    out = TCursorStats{};
    const std::vector<float>& values = data.Values(channel);
    const std::size_t a = data.NearestRow(cursorA);
    const std::size_t b = data.NearestRow(cursorB);
    out.msA = static_cast<double>(data.Times()[a]);
    out.msB = static_cast<double>(data.Times()[b]);
    out.valueA = values[a];
    out.valueB = values[b];
    out.deltaMs = out.msB - out.msA;
    out.deltaValue = static_cast<double>(out.valueB) - static_cast<double>(out.valueA);
    std::size_t begin = 0;
    std::size_t end = 0;
    // The cursors are sorted here, so B before A gives the same range.
    data.RowsBetween(std::min(cursorA, cursorB), std::max(cursorA, cursorB), begin, end);
    out.count = end - begin;
    if (out.count == 0)
        return true;
    data.RangeMinMax(channel, begin, end, out.min, out.max);
    double sum = 0;
    for (std::size_t i = begin; i < end; ++i)
        sum += values[i];
    out.mean = sum / static_cast<double>(out.count);
    return true;
}
