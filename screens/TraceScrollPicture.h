#pragma once

#include "trace/ScrollPlan.h"
#include "trace/StripScale.h"
#include "trace/TraceData.h"

#include <QImage>
#include <optional>
#include <vector>

class QPainter;

// The traces of stacked strips as a picture that scrolls. It is a ring of
// pixel columns: column k of the column clock sits at x = k mod width, so a
// view that moves on by n columns costs n new columns, not a new picture,
// and nothing is moved. Each update draws the columns that came into view
// and those drawn while they still filled; a strip whose scale changed, a
// new clock or size, or a gap that changed before the open columns, draw
// everything again. It follows data that grows at its end (samples, a gap
// that grows or comes after the others); Invalidate after anything else.
class TTraceScrollPicture {
public:
    // Brings the picture to show `wanted` (as many columns as the picture
    // is wide), each strip `stripHeight` high and drawn against its scale.
    void Update(const TTraceData& data, const TColumnClock& clock, const TColumnSpan& wanted,
                int stripHeight, const std::vector<TScaleRange>& scales);
    // Draws the picture with its oldest column at `topLeft`.
    void Draw(QPainter& p, const QPoint& topLeft) const;
    void Invalidate();
    // Columns drawn by the last update (for the benchmark and the tests).
    int64_t ColumnsDrawn() const { return columnsDrawn_; }

private:
    // Draws columns of the span (not across the ring's end) for the strips
    // chosen.
    void DrawSpan(const TTraceData& data, const TColumnSpan& span,
                  const std::vector<std::size_t>& strips);
    // The first column a change of the gaps since the last update touches
    // (nullopt: none; a change it cannot place: the first wanted one).
    std::optional<int64_t> GapsChangedFrom(const TTraceData& data, int64_t firstWanted) const;
    int RingX(int64_t column) const;

    QImage ring_;
    TColumnClock clock_;
    int stripHeight_ = 0;
    std::optional<TDrawnColumns> drawn_;
    std::vector<TScaleRange> scales_;
    std::size_t gapCount_ = 0;
    TGap lastGap_;
    int64_t columnsDrawn_ = 0;
};
