#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

// Cycle times in a histogram of bounded size, however long a recording
// runs: to the 10 µs up to 81.92 ms, and beyond that to at most 1/4096 of
// the time (0.16 ms at a second, about 10 ms at 50 s); times beyond 44 minutes
// count as 44 minutes.
class TCycleTimes {
public:
    void Add(std::chrono::microseconds cycle);
    int64_t Count() const { return count_; }
    // The time below which the given share (0..1) of the cycles lie, by the
    // nearest rank, in milliseconds, rounded down to its bin; 0 for none.
    double NearestRankMs(double share) const;

private:
    std::vector<uint32_t> counts_; // per bin, up to the longest cycle's bin
    int64_t count_ = 0;
};

// The shares a recording's "# end" line and the statistics give.
constexpr double MedianShare = 0.5;
constexpr double Percentile99Share = 0.99;
