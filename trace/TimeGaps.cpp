/*
 * Finds gaps from the sample times alone and keeps gap lists sorted and disjoint: steps far above
 * the median step become gaps, and merging joins overlapping or touching ones.
 */
#include "trace/TimeGaps.h"

#include <algorithm>

std::vector<TGap> DetectGaps(const std::vector<int64_t>& ms) {
    std::vector<TGap> gaps;
    // Fewer than three times give at most one step, with nothing to compare it with.
    if (ms.size() < 3)
        return gaps;
    std::vector<int64_t> steps(ms.size() - 1);
    for (std::size_t i = 1; i < ms.size(); ++i)
        steps[i - 1] = ms[i] - ms[i - 1];
    std::vector<int64_t> sorted = steps;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double median = static_cast<double>(sorted[sorted.size() / 2]);
    // Times 0, 10, 20, 60, 70 give steps 10, 10, 40, 10, a median of 10 and a limit of max(30, 20)
    // = 30, so only 20 to 60 becomes a gap.
    const double limit = std::max(GapStepFactor * median, static_cast<double>(GapFloorMs));
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (static_cast<double>(steps[i]) > limit)
            gaps.push_back({ms[i], ms[i + 1], DetectedGapReason});
    return gaps;
}

void MergeGaps(std::vector<TGap>& gaps) {
    for (TGap& g : gaps)
        if (g.to < g.from)
            std::swap(g.from, g.to);
    std::stable_sort(gaps.begin(), gaps.end(),
                     [](const TGap& a, const TGap& b) { return a.from < b.from; });
    std::vector<TGap> merged;
    for (TGap& g : gaps) {
        if (!merged.empty() && g.from <= merged.back().to)
            merged.back().to = std::max(merged.back().to, g.to);
        else
            merged.push_back(std::move(g));
    }
    gaps = std::move(merged);
}
