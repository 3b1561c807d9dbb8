#pragma once

#include "trace/TraceTypes.h"

#include <cstdint>
#include <functional>
#include <vector>

// The view [t0, t1) in milliseconds cut into `columns` pixel columns; column
// c covers [Boundary(c), Boundary(c + 1)). Every reduction places samples by
// these boundaries, so that two ways of reducing agree to the sample.
//
// A grid cut from a column clock (msPerColumn > 0, see ScrollPlan.h) numbers
// its columns from `firstColumn` on a scale that never moves: column c's
// boundary is (firstColumn + c) * msPerColumn, the same number in every grid
// that holds that column, so pieces reduced one after the other meet
// without a sample falling between them.
struct TColumnGrid {
    double t0 = 0;
    double t1 = 0;
    int columns = 0;
    double msPerColumn = 0;
    int64_t firstColumn = 0;
    double Boundary(int c) const {
        if (msPerColumn > 0)
            return static_cast<double>(firstColumn + c) * msPerColumn;
        return t0 + (t1 - t0) * c / columns;
    }
    bool Valid() const { return columns > 0 && t1 > t0; }
};

// A reduced trace: one entry per column, and the samples just outside the
// view that a line runs to from the first or last drawn sample.
struct TReduction {
    std::vector<TColumn> columns;
    bool hasBefore = false; // the sample before the view, joined to the first one in it
    double beforeMs = 0;
    float beforeValue = 0;
    bool hasAfter = false; // the sample after the view, joined from the last one in it
    double afterMs = 0;
    float afterValue = 0;
};

// Gaps sorted by start and not overlapping: does one of them pass through
// the time between a and b (a < b), such as between two samples or across a
// column?
bool GapOverlaps(const std::vector<TGap>& gaps, double a, double b);

// Min/max per pixel column of the samples (ms[i], values[i]), ms ascending,
// by looking at every sample: a spike one sample wide stays in its column at
// any zoom, a column with no sample stays empty, and no line is joined
// across a gap.
TReduction ReduceMinMax(const std::vector<int64_t>& ms, const std::vector<float>& values,
                        const std::vector<TGap>& gaps, const TColumnGrid& grid);

// The rows of each column: column c holds rows [rows[c], rows[c + 1]).
// The same for every channel, so found once per picture.
std::vector<std::size_t> ColumnRows(const std::vector<int64_t>& ms, const TColumnGrid& grid);

// The same as ReduceMinMax, taking each column's extremes from `rangeMinMax`
// (values[first, last) to min, max) instead of looking at every sample.
using TRangeMinMax =
    std::function<void(std::size_t first, std::size_t last, float& min, float& max)>;
TReduction ReduceMinMaxByRanges(const std::vector<int64_t>& ms, const std::vector<float>& values,
                                const std::vector<TGap>& gaps, const TColumnGrid& grid,
                                const std::vector<std::size_t>& rows,
                                const TRangeMinMax& rangeMinMax);
