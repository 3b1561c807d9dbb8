#include "screens/TraceScrollPicture.h"

#include "screens/TraceLines.h"
#include "screens/TraceStripsLayout.h"

#include <QElapsedTimer>
#include <QPainter>
#include <algorithm>

using namespace striplayout;

namespace {

// The hatching's pattern repeats every this many pixels; it is laid on the
// column clock so that columns drawn apart join up.
constexpr int HatchPeriod = 8;
constexpr double NsPerMs = 1e6;

int64_t FloorMod(int64_t a, int64_t b) {
    const int64_t m = a % b;
    return m < 0 ? m + b : m;
}

} // namespace

void TTraceScrollPicture::Invalidate() {
    drawn_.reset();
    blank_.assign(blank_.size(), true);
}

int TTraceScrollPicture::RingX(int64_t column) const {
    return static_cast<int>(FloorMod(column, ring_.width()));
}

bool TTraceScrollPicture::HasBlank() const {
    return std::find(blank_.begin(), blank_.end(), true) != blank_.end();
}

void TTraceScrollPicture::Update(const TTraceData& data, const TColumnClock& clock,
                                 const TColumnSpan& wanted, int stripHeight,
                                 const std::vector<TScaleRange>& scales, double wholeBudgetMs) {
    drawnWhole_.clear();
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
        blank_.assign(scales.size(), true);
    }
    // Columns that share none with those drawn: every strip anew.
    if (!drawn_ || drawn_->span.last < wanted.first || drawn_->span.first > wanted.last)
        Invalidate();

    // A blank strip, then one whose scale moved, is drawn whole, as many as
    // the budget has time for; the others draw only the columns the plan
    // says, a rescaled one with the scale it was drawn with until its turn.
    QElapsedTimer clockOn;
    clockOn.start();
    double longestMs = 0;
    auto hasTime = [&] {
        if (wholeBudgetMs < 0)
            return true;
        if (wholeBudgetMs == 0)
            return false;
        const double spent = static_cast<double>(clockOn.nsecsElapsed()) / NsPerMs;
        return drawnWhole_.empty() || spent + longestMs <= wholeBudgetMs;
    };
    // The ring's end cuts a span in two.
    auto draw = [&](TColumnSpan span, const std::vector<std::size_t>& strips) {
        while (span.first <= span.last && !strips.empty()) {
            const int64_t room = width - RingX(span.first);
            const TColumnSpan piece{span.first, std::min(span.last, span.first + room - 1)};
            DrawSpan(data, piece, wanted.last, strips);
            span.first = piece.last + 1;
        }
    };
    std::vector<std::size_t> planned;
    for (int round = 0; round < 2; ++round)
        for (std::size_t c = 0; c < scales.size(); ++c) {
            const bool due =
                round == 0 ? blank_[c] : !blank_[c] && !SameScale(scales[c], scales_[c]);
            if (!due || !hasTime())
                continue;
            const qint64 before = clockOn.nsecsElapsed();
            scales_[c] = scales[c];
            draw(wanted, {c});
            blank_[c] = false;
            drawnWhole_.push_back(c);
            longestMs =
                std::max(longestMs, static_cast<double>(clockOn.nsecsElapsed() - before) / NsPerMs);
        }
    rescalePending_ = false;
    for (std::size_t c = 0; c < scales.size(); ++c) {
        if (blank_[c] || std::find(drawnWhole_.begin(), drawnWhole_.end(), c) != drawnWhole_.end())
            continue;
        planned.push_back(c);
        rescalePending_ = rescalePending_ || !SameScale(scales[c], scales_[c]);
    }
    if (drawn_)
        for (const TColumnSpan& span : PlanScroll(drawn_, wanted))
            draw(span, planned);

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
    // Fills and most lines go straight into the pixels; a painter only for
    // the hatching and the lines across columns (it costs far more per call
    // than a frame's column or two has pixels). The pixels are taken before
    // the painter starts, which paints into the same memory.
    uchar* bits = ring_.bits();
    std::optional<QPainter> painter;
    auto paint = [&](const QRect& clip) -> QPainter& {
        if (!painter) {
            painter.emplace(&ring_);
            // The hatching's pattern by the clock's column, not by the ring's x.
            painter->setBrushOrigin(x0 - static_cast<int>(FloorMod(span.first, HatchPeriod)), 0);
        }
        painter->setClipRect(clip);
        return *painter;
    };
    const QBrush hatch(GapColour, Qt::BDiagPattern);
    auto xOfMs = [&](double ms) { return x0 + static_cast<int>(clock_.ColumnOf(ms) - span.first); };
    for (std::size_t c : strips) {
        // A value outside the strip's scale (a fixed range) stays in its strip.
        const QRect band(x0, static_cast<int>(c) * stripHeight_, count, stripHeight_);
        Fill(bits, band, Background.rgb());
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
            paint(band).fillRect(QRect(x0 + col, band.top(), end - col, band.height()), hatch);
            col = end;
        }
        Fill(bits, QRect(band.left(), band.bottom(), band.width(), 1), GridColour.rgb());
        const std::vector<QLine> across =
            PutLines(bits,
                     TraceLines(r, x0, xOfMs,
                                TValueRows(scales_[c], QRect(0, band.top(), 1, band.height()))),
                     band);
        if (!across.empty()) {
            QPainter& p = paint(band);
            p.setPen(QPen(TraceColour, 0));
            p.drawLines(across.data(), static_cast<int>(across.size()));
        }
    }
}

void TTraceScrollPicture::Fill(uchar* bits, const QRect& area, QRgb colour) const {
    const qsizetype stride = ring_.bytesPerLine();
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::fill_n(reinterpret_cast<QRgb*>(bits + y * stride) + area.left(), area.width(), colour);
}

std::vector<QLine> TTraceScrollPicture::PutLines(uchar* bits, const std::vector<QLine>& lines,
                                                 const QRect& clip) const {
    // Most lines of a trace step at most one column: they are runs of
    // pixels down a column. The rest (a line to a sample columns away) are
    // returned for the painter.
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
    std::vector<QLine> across;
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
            across.push_back(l);
        }
    }
    return across;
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
    // Screen columns [from, to) of the rows `rows` show the ring from
    // ringFrom on.
    auto copy = [&](const QRect& rows, int from, int to, int ringFrom) {
        const int left = std::max(from, rows.left());
        const int right = std::min(to, rows.right() + 1);
        if (left < right)
            p.drawImage(QPoint(left, rows.top()), ring_,
                        QRect(ringFrom + left - from, rows.top() - topLeft.y(), right - left,
                              rows.height()));
    };
    // Strip by strip: one not drawn yet is blank.
    for (std::size_t c = 0; c < blank_.size(); ++c) {
        const QRect rows =
            part & QRect(topLeft.x(), topLeft.y() + static_cast<int>(c) * stripHeight_, width,
                         stripHeight_);
        if (rows.isEmpty())
            continue;
        if (blank_[c]) {
            p.fillRect(rows, Background);
            continue;
        }
        copy(rows, topLeft.x(), seam, split);
        copy(rows, seam, topLeft.x() + width, 0);
    }
}
