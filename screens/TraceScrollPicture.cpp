#include "screens/TraceScrollPicture.h"

#include "screens/TraceLines.h"
#include "screens/TraceStripsLayout.h"

#include <QPainter>
#include <algorithm>

using namespace striplayout;

namespace {

// The hatching's pattern repeats every this many pixels; it is laid on the
// column clock so that columns drawn apart join up.
constexpr int HatchPeriod = 8;
// Strips drawn whole for a new scale in one update.
constexpr std::size_t RescalesPerUpdate = 2;

bool SameScale(const TScaleRange& a, const TScaleRange& b) {
    return a.valid == b.valid && a.low == b.low && a.high == b.high;
}

int64_t FloorMod(int64_t a, int64_t b) {
    const int64_t m = a % b;
    return m < 0 ? m + b : m;
}

} // namespace

void TTraceScrollPicture::Invalidate() {
    drawn_.reset();
}

int TTraceScrollPicture::RingX(int64_t column) const {
    return static_cast<int>(FloorMod(column, ring_.width()));
}

void TTraceScrollPicture::Update(const TTraceData& data, const TColumnClock& clock,
                                 const TColumnSpan& wanted, int stripHeight,
                                 const std::vector<TScaleRange>& scales) {
    const int width = static_cast<int>(wanted.Count());
    const int height = stripHeight * static_cast<int>(scales.size());
    if (width <= 0 || height <= 0)
        return;
    if (ring_.width() != width || ring_.height() != height || stripHeight != stripHeight_ ||
        clock.msPerColumn != clock_.msPerColumn || scales.size() != scales_.size()) {
        ring_ = QImage(width, height, QImage::Format_RGB32);
        clock_ = clock;
        stripHeight_ = stripHeight;
        scales_.assign(scales.size(), TScaleRange{});
        drawn_.reset();
    }

    // A strip whose scale moved is drawn whole, a few strips an update so
    // that no frame draws much more than its new columns; the others keep
    // the scale they were drawn with until their turn.
    std::vector<std::size_t> everyStrip;
    std::vector<std::size_t> rescaled;
    rescalePending_ = false;
    for (std::size_t c = 0; c < scales.size(); ++c) {
        everyStrip.push_back(c);
        if (drawn_ && SameScale(scales[c], scales_[c]))
            continue;
        if (drawn_ && rescaled.size() == RescalesPerUpdate) {
            rescalePending_ = true;
            continue;
        }
        rescaled.push_back(c);
        scales_[c] = scales[c];
    }
    // A strip with a new scale is drawn whole; the others only where the
    // plan says. The ring's end cuts a span in two.
    auto draw = [&](TColumnSpan span, const std::vector<std::size_t>& strips) {
        while (span.first <= span.last && !strips.empty()) {
            const int64_t room = width - RingX(span.first);
            const TColumnSpan piece{span.first, std::min(span.last, span.first + room - 1)};
            DrawSpan(data, piece, wanted.last, strips);
            span.first = piece.last + 1;
        }
    };
    if (rescaled.size() == scales.size()) {
        draw(wanted, everyStrip);
    } else {
        draw(wanted, rescaled);
        std::vector<std::size_t> others;
        std::set_difference(everyStrip.begin(), everyStrip.end(), rescaled.begin(), rescaled.end(),
                            std::back_inserter(others));
        for (const TColumnSpan& span : PlanScroll(drawn_, wanted))
            draw(span, others);
    }

    // The column of the data's end may still fill (and a gap grow there).
    drawn_ =
        TDrawnColumns{wanted, data.Empty() ? std::optional<int64_t>(wanted.first)
                                           : clock_.ColumnOf(static_cast<double>(data.EndMs()))};
}

void TTraceScrollPicture::DrawSpan(const TTraceData& data, const TColumnSpan& span,
                                   int64_t lastShown, const std::vector<std::size_t>& strips) {
    const int x0 = RingX(span.first);
    const int count = static_cast<int>(span.Count());
    const TColumnGrid grid = clock_.Grid(span.first, count);
    const std::vector<std::size_t> rows = ColumnRows(data.Times(), grid);
    // The pixels, for the lines put straight into them: taken before the
    // painter starts, which paints into the same memory.
    uchar* bits = ring_.bits();
    QPainter p(&ring_);
    // The hatching's pattern by the clock's column, not by the ring's x.
    p.setBrushOrigin(x0 - static_cast<int>(FloorMod(span.first, HatchPeriod)), 0);
    const QBrush hatch(GapColour, Qt::BDiagPattern);
    auto xOfMs = [&](double ms) { return x0 + static_cast<int>(clock_.ColumnOf(ms) - span.first); };
    for (std::size_t c : strips) {
        const QRect band(x0, static_cast<int>(c) * stripHeight_, count, stripHeight_);
        // A value outside the strip's scale (a fixed range) stays in its strip.
        p.setClipRect(band);
        p.fillRect(band, Background);
        TReduction r = data.Reduce(c, grid, rows);
        // No line towards a sample beyond the picture's end: a paused
        // picture holds while the polls go on.
        if (r.hasAfter && clock_.ColumnOf(r.afterMs) > lastShown)
            r.hasAfter = false;
        // Columns a gap passes through with no sample in them are hatched.
        for (int col = 0; col < count;) {
            if (!r.columns[col].inGap || r.columns[col].hasSamples) {
                ++col;
                continue;
            }
            int end = col;
            while (end < count && r.columns[end].inGap && !r.columns[end].hasSamples)
                ++end;
            p.fillRect(QRect(x0 + col, band.top(), end - col, band.height()), hatch);
            col = end;
        }
        p.fillRect(QRect(band.left(), band.bottom(), band.width(), 1), GridColour);
        const std::vector<QLine> lines = TraceLines(
            r, x0, xOfMs, TValueRows(scales_[c], QRect(0, band.top(), 1, band.height())));
        PutLines(p, bits, lines, band);
    }
}

void TTraceScrollPicture::PutLines(QPainter& p, uchar* bits, const std::vector<QLine>& lines,
                                   const QRect& clip) {
    // Most lines of a trace step at most one column: they are runs of
    // pixels down a column, put straight into the picture (the painter
    // costs far more per line than such a line has pixels). The rest (a
    // line to a sample columns away) go to the painter.
    const QRgb colour = TraceColour.rgb();
    const qsizetype stride = ring_.bytesPerLine();
    auto run = [&](int x, int y0, int y1) {
        if (x < clip.left() || x > clip.right())
            return;
        const int top = std::max(std::min(y0, y1), clip.top());
        const int bottom = std::min(std::max(y0, y1), clip.bottom());
        for (int y = top; y <= bottom; ++y)
            reinterpret_cast<QRgb*>(bits + y * stride)[x] = colour;
    };
    std::vector<QLine> others;
    for (const QLine& l : lines) {
        const QPoint a = l.x1() <= l.x2() ? l.p1() : l.p2();
        const QPoint b = l.x1() <= l.x2() ? l.p2() : l.p1();
        if (b.x() == a.x()) {
            run(a.x(), a.y(), b.y());
        } else if (b.x() == a.x() + 1) {
            // Half the rise in each column, as a line drawn one pixel wide.
            const int middle = (a.y() + b.y()) / 2;
            run(a.x(), a.y(), middle);
            run(b.x(), middle, b.y());
        } else {
            others.push_back(l);
        }
    }
    p.setPen(QPen(TraceColour, 0));
    p.drawLines(others.data(), static_cast<int>(others.size()));
}

void TTraceScrollPicture::Draw(QPainter& p, const QPoint& topLeft, const QRect& exposed) const {
    if (!drawn_ || ring_.isNull())
        return;
    const QRect part = exposed & QRect(topLeft, ring_.size());
    if (part.isEmpty())
        return;
    p.setClipRect(part);
    // The oldest column sits at the ring's x `split`: the ring from there to
    // its end comes first on the screen, then its start up to `split`.
    const int width = ring_.width();
    const int split = RingX(drawn_->span.first);
    const int seam = topLeft.x() + width - split;
    // Screen columns [from, to) show the ring from ringFrom on.
    auto copy = [&](int from, int to, int ringFrom) {
        const int left = std::max(from, part.left());
        const int right = std::min(to, part.right() + 1);
        if (left < right)
            p.drawImage(QPoint(left, part.top()), ring_,
                        QRect(ringFrom + left - from, part.top() - topLeft.y(), right - left,
                              part.height()));
    };
    copy(topLeft.x(), seam, split);
    copy(seam, topLeft.x() + width, 0);
}
