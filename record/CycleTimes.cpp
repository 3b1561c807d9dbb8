#include "record/CycleTimes.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double UsPerMs = 1000.0;

// The bins count in units of 10 µs. Times below 2^ExactBits units have a
// bin each; each doubling above has HalfBins bins, 2^(bit - ExactBits + 1)
// units wide.
constexpr int64_t UnitUs = 10;
constexpr int ExactBits = 13;
constexpr int64_t ExactBins = int64_t(1) << ExactBits;
constexpr int64_t HalfBins = ExactBins / 2;
constexpr int TopBit = 28; // 2^28 units: about 44.7 minutes
constexpr int64_t LongestUnits = (int64_t(1) << TopBit) - 1;

int HighestBit(int64_t units) {
    int bit = 0;
    while (units >> (bit + 1))
        ++bit;
    return bit;
}

std::size_t BinOf(int64_t units) {
    units = std::clamp<int64_t>(units, 0, LongestUnits);
    if (units < ExactBins)
        return std::size_t(units);
    const int bit = HighestBit(units);
    const int shift = bit - ExactBits + 1;
    return std::size_t(ExactBins + (bit - ExactBits) * HalfBins + ((units >> shift) - HalfBins));
}

// The shortest time of a bin, in units.
int64_t LowerEdge(std::size_t bin) {
    if (int64_t(bin) < ExactBins)
        return int64_t(bin);
    const int64_t above = int64_t(bin) - ExactBins;
    const int shift = int(above / HalfBins) + 1;
    return (above % HalfBins + HalfBins) << shift;
}

} // namespace

void TCycleTimes::Add(std::chrono::microseconds cycle) {
    const std::size_t bin = BinOf(cycle.count() / UnitUs);
    if (bin >= counts_.size())
        counts_.resize(bin + 1);
    ++counts_[bin];
    ++count_;
}

double TCycleTimes::NearestRankMs(double share) const {
    if (count_ == 0)
        return 0;
    const double rank = std::ceil(share * double(count_));
    const int64_t wanted = rank < 1 ? 1 : std::min(count_, int64_t(rank));
    int64_t seen = 0;
    std::size_t bin = 0;
    while (bin + 1 < counts_.size() && (seen += counts_[bin]) < wanted)
        ++bin;
    return double(LowerEdge(bin) * UnitUs) / UsPerMs;
}
