#pragma once

#include "trace/MinMaxReduce.h"

#include <cstdint>
#include <optional>
#include <vector>

// A picture of a trace that scrolls: time is cut into columns of a fixed
// width that stay where they are while the view moves (column k covers
// [k * msPerColumn, (k + 1) * msPerColumn)), so a column drawn once stays
// right and a new frame draws only the columns that came into view.
struct TColumnClock {
    double msPerColumn = 1;

    double Boundary(int64_t column) const { return static_cast<double>(column) * msPerColumn; }
    // The column that holds time ms.
    int64_t ColumnOf(double ms) const;
    // Columns first .. first + count - 1 as a grid to reduce on.
    TColumnGrid Grid(int64_t first, int count) const;
};

// Columns first .. last, both included.
struct TColumnSpan {
    int64_t first = 0;
    int64_t last = -1;
    int64_t Count() const { return last - first + 1; }
    bool Holds(int64_t column) const { return column >= first && column <= last; }
};

// What was drawn: the columns of the picture, and from which column on they
// may still change (the column the newest sample fell into was drawn while
// it was still filling; nullopt: none of them).
struct TDrawnColumns {
    TColumnSpan span;
    std::optional<int64_t> openFrom;
};

// The columns to draw so that the picture shows `wanted`, having drawn
// `drawn` (nullopt: nothing yet): the wanted columns that were not drawn,
// and those drawn while still open. Spans in ascending order, disjoint;
// everything wanted when nothing of it was drawn.
std::vector<TColumnSpan> PlanScroll(const std::optional<TDrawnColumns>& drawn,
                                    const TColumnSpan& wanted);
