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
// and the one drawn while it still filled. A strip not drawn yet (a new
// clock or size, columns far from those drawn) is blank, and it and a strip
// whose scale changed are drawn whole, as many an update as a time budget
// allows, so that a whole picture comes in pieces. It follows data that
// grows at its end (samples, a gap that grows from the newest sample on);
// Invalidate after anything else.
class TTraceScrollPicture {
public:
    // Whole strips an update may draw: all of them (NoLimit), none (0) or
    // as many as fit into that many ms (at least one).
    static constexpr double NoLimit = -1;

    // Brings the picture to show `wanted` (as many columns as the picture
    // is wide), each strip `stripHeight` high and drawn against its scale
    // (a strip whose scale moved may wait for a later update: see Scales).
    void Update(const TTraceData& data, const TColumnClock& clock, const TColumnSpan& wanted,
                int stripHeight, const std::vector<TScaleRange>& scales,
                double wholeBudgetMs = NoLimit);
    // Draws the part of the picture within `exposed`, its oldest column at
    // `topLeft`. The painter's clip is set to that part: copied under a
    // clip of one rectangle an image is a plain copy of its lines, where a
    // clip of several rectangles sends it line by line, and past a hundred
    // lines to other threads.
    void Draw(QPainter& p, const QPoint& topLeft, const QRect& exposed) const;
    void Invalidate();
    // What the picture shows: its columns, and those that may still change.
    const std::optional<TDrawnColumns>& Drawn() const { return drawn_; }
    // The scales the strips are drawn against.
    const std::vector<TScaleRange>& Scales() const { return scales_; }
    // The strips the last update drew whole.
    const std::vector<std::size_t>& DrawnWhole() const { return drawnWhole_; }
    // A strip is still blank; a strip waits for the scale it was given.
    bool HasBlank() const;
    bool RescalePending() const { return rescalePending_; }

private:
    // Draws columns of the span (not across the ring's end) for the strips
    // chosen; lastShown is the picture's newest column.
    void DrawSpan(const TTraceData& data, const TColumnSpan& span, int64_t lastShown,
                  const std::vector<std::size_t>& strips);
    // Fills an area of the ring's pixels (bits) with a colour.
    void Fill(uchar* bits, const QRect& area, QRgb colour) const;
    // Puts a strip's trace lines within clip straight into the ring's
    // pixels (bits); returns those that cross columns, for a painter.
    std::vector<QLine> PutLines(uchar* bits, const std::vector<QLine>& lines,
                                const QRect& clip) const;
    int RingX(int64_t column) const;

    QImage ring_;
    TColumnClock clock_;
    int stripHeight_ = 0;
    std::optional<TDrawnColumns> drawn_;
    std::vector<TScaleRange> scales_;
    std::vector<bool> blank_;
    std::vector<std::size_t> drawnWhole_;
    bool rescalePending_ = false;
};
