#include "trace/MinMaxReduce.h"

#include <algorithm>
#include <cmath>

namespace {

// A column's end is looked for among this many rows before a binary search.
constexpr std::size_t NearRows = 8;

// First sample at or after time t.
std::size_t FirstAtOrAfter(const std::vector<int64_t>& ms, double t) {
    return std::lower_bound(ms.begin(), ms.end(), t,
                            [](int64_t m, double v) { return static_cast<double>(m) < v; }) -
           ms.begin();
}

// The samples just outside the view and the flags that depend only on times:
// which columns a gap passes through, and which first samples are joined to
// the sample before them.
void FinishColumns(const std::vector<int64_t>& ms, const std::vector<float>& values,
                   const std::vector<TGap>& gaps, const TColumnGrid& grid,
                   const std::vector<std::size_t>& firstIndex, TReduction& r) {
    for (int c = 0; c < grid.columns; ++c) {
        TColumn& col = r.columns[c];
        col.inGap = GapOverlaps(gaps, grid.Boundary(c), grid.Boundary(c + 1));
        if (col.hasSamples) {
            const std::size_t i = firstIndex[c];
            col.joinPrevious = i > 0 && !GapOverlaps(gaps, ms[i - 1], ms[i]);
        }
    }
    const std::size_t begin = FirstAtOrAfter(ms, grid.t0);
    const std::size_t end = FirstAtOrAfter(ms, grid.t1);
    if (begin > 0 && begin < ms.size() && !GapOverlaps(gaps, ms[begin - 1], ms[begin])) {
        r.hasBefore = true;
        r.beforeMs = ms[begin - 1];
        r.beforeValue = values[begin - 1];
    }
    if (end < ms.size() && end > 0 && !GapOverlaps(gaps, ms[end - 1], ms[end])) {
        r.hasAfter = true;
        r.afterMs = ms[end];
        r.afterValue = values[end];
    }
}

} // namespace

bool GapOverlaps(const std::vector<TGap>& gaps, double a, double b) {
    // The first gap that ends after a is the only candidate: gaps are
    // sorted and disjoint, so their ends are sorted too.
    auto it = std::upper_bound(gaps.begin(), gaps.end(), a,
                               [](double t, const TGap& g) { return t < g.to; });
    return it != gaps.end() && it->from < b;
}

TReduction ReduceMinMax(const std::vector<int64_t>& ms, const std::vector<float>& values,
                        const std::vector<TGap>& gaps, const TColumnGrid& grid) {
    TReduction r;
    if (!grid.Valid())
        return r;
    r.columns.resize(grid.columns);
    std::vector<std::size_t> firstIndex(grid.columns, 0);
    const std::size_t n = std::min(ms.size(), values.size());
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(ms[i]);
        if (t < grid.t0 || t >= grid.t1)
            continue;
        // The column by arithmetic, then put right against the boundaries.
        int c = static_cast<int>((t - grid.t0) / (grid.t1 - grid.t0) * grid.columns);
        c = std::clamp(c, 0, grid.columns - 1);
        while (c > 0 && t < grid.Boundary(c))
            --c;
        while (c + 1 < grid.columns && t >= grid.Boundary(c + 1))
            ++c;
        TColumn& col = r.columns[c];
        const float v = values[i];
        if (!col.hasSamples) {
            col.hasSamples = true;
            col.min = col.max = col.first = v;
            firstIndex[c] = i;
        }
        col.min = std::min(col.min, v);
        col.max = std::max(col.max, v);
        col.last = v;
    }
    FinishColumns(ms, values, gaps, grid, firstIndex, r);
    return r;
}

std::vector<std::size_t> ColumnRows(const std::vector<int64_t>& ms, const TColumnGrid& grid) {
    std::vector<std::size_t> rows;
    if (!grid.Valid())
        return rows;
    rows.resize(grid.columns + 1);
    rows[0] = FirstAtOrAfter(ms, grid.t0);
    const auto less = [](int64_t m, double v) { return static_cast<double>(m) < v; };
    for (int c = 1; c <= grid.columns; ++c) {
        const double end = c == grid.columns ? grid.t1 : grid.Boundary(c);
        const std::size_t from = rows[c - 1];
        // Most columns end within a few rows: look near first, then search.
        std::size_t at = from;
        while (at < ms.size() && at < from + NearRows && static_cast<double>(ms[at]) < end)
            ++at;
        if (at == from + NearRows)
            at = std::lower_bound(ms.begin() + at, ms.end(), end, less) - ms.begin();
        rows[c] = at;
    }
    return rows;
}

TReduction ReduceMinMaxByRanges(const std::vector<int64_t>& ms, const std::vector<float>& values,
                                const std::vector<TGap>& gaps, const TColumnGrid& grid,
                                const std::vector<std::size_t>& rows,
                                const TRangeMinMax& rangeMinMax) {
    TReduction r;
    if (!grid.Valid() || rows.size() != static_cast<std::size_t>(grid.columns) + 1)
        return r;
    r.columns.resize(grid.columns);
    std::vector<std::size_t> firstIndex(grid.columns, 0);
    const std::size_t n = std::min(ms.size(), values.size());
    for (int c = 0; c < grid.columns; ++c) {
        const std::size_t first = rows[c];
        const std::size_t last = std::min(rows[c + 1], n);
        if (last <= first)
            continue;
        TColumn& col = r.columns[c];
        col.hasSamples = true;
        col.first = values[first];
        col.last = values[last - 1];
        rangeMinMax(first, last, col.min, col.max);
        firstIndex[c] = first;
    }
    FinishColumns(ms, values, gaps, grid, firstIndex, r);
    return r;
}
