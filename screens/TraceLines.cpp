/*
 * Turns a min-max reduced trace into whole-pixel lines: TValueRows maps a value to a row inside a
 * strip, and TraceLines walks the columns, drawing each column's extent and joining each column's
 * last value to the next column's first.
 */
#include "screens/TraceLines.h"

#include <QPoint>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Pixels kept free above and below the trace, and its bottom line.
constexpr int TopRoom = 1;
constexpr int BottomRoom = 3;

} // namespace

TValueRows::TValueRows(const TScaleRange& scale, const QRect& strip) {
    low_ = scale.valid ? scale.low : 0;
    // A zero or reversed range becomes one unit above low; an invalid scale maps 0 to 1.
    high_ = scale.valid && scale.high > scale.low ? scale.high : low_ + 1;
    top_ = strip.top() + TopRoom;
    height_ = std::max(1, strip.height() - BottomRoom);
}

int TValueRows::operator()(double value) const {
    // With low 0, high 10, a strip at top 20 and height 103: top 21, height 100, so 10 lands on
    // row 21, 0 on row 121 and 2.5 on row 96.
    return static_cast<int>(std::lround(top_ + (high_ - value) / (high_ - low_) * height_));
}

std::vector<QLine> TraceLines(const TReduction& r, int x0, const std::function<int(double)>& xOfMs,
                              const TValueRows& y) {
    std::vector<QLine> lines;
    // At most two lines per column, plus the two joins to the outside samples.
    lines.reserve(r.columns.size() * 2 + 2);
    std::optional<QPoint> previous;
    if (r.hasBefore)
        previous = QPoint(xOfMs(r.beforeMs), y(r.beforeValue));
    for (int c = 0; c < static_cast<int>(r.columns.size()); ++c) {
        const TColumn& col = r.columns[c];
        if (!col.hasSamples)
            continue;
        const int x = x0 + c;
        if (col.joinPrevious && previous)
            lines.emplace_back(*previous, QPoint(x, y(col.first)));
        lines.emplace_back(x, y(col.max), x, y(col.min));
        previous = QPoint(x, y(col.last));
    }
    if (r.hasAfter && previous)
        lines.emplace_back(*previous, QPoint(xOfMs(r.afterMs), y(r.afterValue)));
    return lines;
}
