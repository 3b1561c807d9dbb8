#pragma once

#include "trace/ScrollPlan.h"
#include "trace/StripScale.h"
#include "trace/TraceData.h"

#include <QImage>
#include <QLine>
#include <QRect>
#include <optional>
#include <vector>

class QPainter;

// The traces of stacked strips as a picture that scrolls. It is a ring of
// pixel columns: column k of the column clock sits at x = k mod width, so a
// view that moves on by n columns costs n new columns, not a new picture,
// and nothing is moved. Each update draws the columns that came into view
// and the one drawn while it still filled; a strip whose scale changed
// draws all its columns, a new clock or size every strip. It follows data
// that grows at its end (samples, a gap that grows from the newest sample
// on); Invalidate after anything else.
class TTraceScrollPicture {
public:
    // Brings the picture to show `wanted` (as many columns as the picture
    // is wide), each strip `stripHeight` high and drawn against its scale
    // (a strip whose scale moved may wait for a later update: see Scales).
    void Update(const TTraceData& data, const TColumnClock& clock, const TColumnSpan& wanted,
                int stripHeight, const std::vector<TScaleRange>& scales);
    // Draws the part of the picture within `exposed`, its oldest column at
    // `topLeft`. The painter's clip is set to that part: copied under a
    // clip of one rectangle an image is a plain copy of its lines, where a
    // clip of several rectangles sends it line by line, and past a hundred
    // lines to other threads.
    void Draw(QPainter& p, const QPoint& topLeft, const QRect& exposed) const;
    void Invalidate();
    // What the picture shows: its columns, and those that may still change.
    const std::optional<TDrawnColumns>& Drawn() const { return drawn_; }
    // The scales the strips are drawn against, and whether a strip still
    // waits for the scale it was given.
    const std::vector<TScaleRange>& Scales() const { return scales_; }
    bool RescalePending() const { return rescalePending_; }

private:
    // Draws columns of the span (not across the ring's end) for the strips
    // chosen; lastShown is the picture's newest column.
    void DrawSpan(const TTraceData& data, const TColumnSpan& span, int64_t lastShown,
                  const std::vector<std::size_t>& strips);
    // Draws a strip's trace lines within clip, into the ring's pixels
    // (bits) or by its painter.
    void PutLines(QPainter& p, uchar* bits, const std::vector<QLine>& lines, const QRect& clip);
    int RingX(int64_t column) const;

    QImage ring_;
    TColumnClock clock_;
    int stripHeight_ = 0;
    std::optional<TDrawnColumns> drawn_;
    std::vector<TScaleRange> scales_;
    bool rescalePending_ = false;
};
