#include "trace/ScrollPlan.h"

#include <algorithm>
#include <cmath>

int64_t TColumnClock::ColumnOf(double ms) const {
    auto column = static_cast<int64_t>(std::floor(ms / msPerColumn));
    // Put right against the boundaries as every grid computes them.
    while (ms < Boundary(column))
        --column;
    while (ms >= Boundary(column + 1))
        ++column;
    return column;
}

TColumnGrid TColumnClock::Grid(int64_t first, int count) const {
    TColumnGrid grid;
    grid.msPerColumn = msPerColumn;
    grid.firstColumn = first;
    grid.columns = count;
    grid.t0 = grid.Boundary(0);
    grid.t1 = grid.Boundary(count);
    return grid;
}

std::vector<TColumnSpan> PlanScroll(const std::optional<TDrawnColumns>& drawn,
                                    const TColumnSpan& wanted) {
    if (wanted.Count() <= 0)
        return {};
    if (!drawn || drawn->span.last < wanted.first || drawn->span.first > wanted.last)
        return {wanted};
    const TColumnSpan& old = drawn->span;
    std::vector<TColumnSpan> plan;
    // New on the left (the view went back).
    if (wanted.first < old.first)
        plan.push_back({wanted.first, old.first - 1});
    // Drawn while still open, and new on the right: one span from the first
    // open column (or the first new one) to the end of the view.
    int64_t from = old.last + 1;
    if (drawn->openFrom)
        from = std::min(from, std::max(*drawn->openFrom, old.first));
    from = std::max(from, wanted.first);
    if (from <= wanted.last)
        plan.push_back({from, wanted.last});
    return plan;
}
