/*
 * Draws the whole-recording overview in one of two ways. With loaded data, DrawData paints every
 * channel once into a cached image the widget's size, rebuilt only when that size changes or
 * SetTrace drops it, then marks the strips' span on top. Before data arrives, DrawParts paints
 * each loading part as one block per channel, scaled to the extremes of the parts so far. Presses
 * and drags turn x back into a time with the same layout and emit CentreRequested.
 */
#include "screens/TraceOverview.h"

#include "screens/TraceStripsLayout.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {

constexpr int OverviewHeight = 56;
constexpr int Inset = 2;
// An alpha of 50 out of 255 lets about a fifth of each stroke through, so places where channels
// overlap show darker.
const QColor OverviewTrace(0, 0, 96, 50); // channels drawn over one another stay readable
const QColor ViewFill(160, 0, 0, 40);

} // namespace

using namespace striplayout;

TTraceOverview::TTraceOverview(QWidget* parent) : QWidget(parent) {
    setObjectName("TraceOverview");
    setFixedHeight(OverviewHeight);
    // paintEvent fills the whole rectangle itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TTraceOverview::SetTrace(const TTraceData* data) {
    data_ = data;
    parts_.clear();
    traces_ = QImage();
    update();
}

void TTraceOverview::SetView(double t0, double t1) {
    t0_ = t0;
    t1_ = t1;
    update();
}

void TTraceOverview::AddLoadingPart(LoadingPart part) {
    parts_.push_back(std::move(part));
    update();
}

double TTraceOverview::TimeAtX(int x) const {
    if (!data_ || data_->Empty())
        return 0;
    // The span counts the last millisecond too: times 1000 to 1999 give 1000 ms, and the area's
    // right edge maps to 2000.
    const double span = static_cast<double>(data_->LastMs() - data_->FirstMs()) + 1;
    return data_->FirstMs() +
           span * (x - LabelWidth) / std::max(1, width() - LabelWidth - ScaleWidth);
}

void TTraceOverview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Background);
    p.setPen(GridColour);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (data_ && !data_->Empty())
        DrawData(p);
    else
        DrawParts(p);
}

void TTraceOverview::DrawData(QPainter& p) {
    // Lined up with the strips' trace area above.
    const QRect area(LabelWidth, Inset, std::max(1, width() - LabelWidth - ScaleWidth),
                     height() - 2 * Inset);
    const double first = data_->FirstMs();
    const double last = static_cast<double>(data_->LastMs()) + 1;
    // A new view only repaints the mark over the cached image; the channels are redrawn when the
    // image is missing or sized differently.
    if (traces_.size() != size()) {
        traces_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        traces_.fill(Qt::transparent);
        QPainter image(&traces_);
        DrawChannels(image, area, first, last);
    }
    p.drawImage(0, 0, traces_);
    // Pixels per millisecond: a 500-pixel area over a recording from 0 to 1000 ms gives 0.5, so a
    // view starting at 200 ms begins 100 pixels in.
    const double scale = area.width() / (last - first);
    const double x0 = area.left() + (std::max(t0_, first) - first) * scale;
    const double x1 = area.left() + (std::min(t1_, last) - first) * scale;
    // Clipped to the recording and at least 2 pixels wide, so a very short view still shows.
    const QRectF view(x0, 0, std::max(2.0, x1 - x0), height() - 1);
    p.fillRect(view, ViewFill);
    p.setPen(CursorColour);
    p.drawRect(view);
}

void TTraceOverview::DrawChannels(QPainter& p, const QRect& area, double first, double last) const {
    const TColumnGrid grid{first, last, area.width()};
    const std::vector<std::size_t> rows = ColumnRows(data_->Times(), grid);
    std::vector<QLineF> lines;
    for (std::size_t c = 0; c < data_->ChannelCount(); ++c) {
        float low = 0;
        float high = 0;
        // For a flat channel, where high equals low, a range of 1 is used and the channel lies
        // along the bottom edge.
        data_->RangeMinMax(c, 0, data_->Size(), low, high);
        const double range = high > low ? high - low : 1;
        const TReduction r = data_->Reduce(c, grid, rows);
        for (int x = 0; x < static_cast<int>(r.columns.size()); ++x) {
            const TColumn& col = r.columns[x];
            if (!col.hasSamples)
                continue;
            const double y0 = area.bottom() - (col.min - low) / range * area.height();
            const double y1 = area.bottom() - (col.max - low) / range * area.height();
            // The half pixel centres each line on its column; y1 - 0.5 gives a column whose min
            // equals max a visible length.
            lines.emplace_back(area.left() + x + 0.5, y0, area.left() + x + 0.5, y1 - 0.5);
        }
    }
    p.setPen(OverviewTrace);
    p.drawLines(lines.data(), static_cast<int>(lines.size()));
}

void TTraceOverview::DrawParts(QPainter& p) const {
    if (parts_.empty())
        return;
    // A part read before the first row has no extremes.
    const std::size_t channels = parts_.back().min.size();
    std::vector<float> low(channels, 0);
    std::vector<float> high(channels, 0);
    bool any = false;
    for (const LoadingPart& part : parts_) {
        if (part.min.size() != channels)
            continue;
        for (std::size_t c = 0; c < channels; ++c) {
            low[c] = any ? std::min(low[c], part.min[c]) : part.min[c];
            high[c] = any ? std::max(high[c], part.max[c]) : part.max[c];
        }
        any = true;
    }
    const QRect area(LabelWidth, Inset, std::max(1, width() - LabelWidth - ScaleWidth),
                     height() - 2 * Inset);
    for (const LoadingPart& part : parts_) {
        // from and to are shares of the file: a part from 0.25 to 0.5 on a 400-pixel area starts
        // 100 pixels in and is 100 pixels wide.
        const double x0 = area.left() + part.from * area.width();
        const double w = std::max(1.0, (part.to - part.from) * area.width());
        for (std::size_t c = 0; c < channels && part.min.size() == channels; ++c) {
            const double range = high[c] > low[c] ? high[c] - low[c] : 1;
            const double y0 = area.bottom() - (part.max[c] - low[c]) / range * area.height();
            const double y1 = area.bottom() - (part.min[c] - low[c]) / range * area.height();
            p.fillRect(QRectF(x0, y0, w, std::max(1.0, y1 - y0)), OverviewTrace);
        }
    }
}

void TTraceOverview::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && data_ && !data_->Empty())
        emit CentreRequested(TimeAtX(static_cast<int>(event->position().x())));
}

void TTraceOverview::mouseMoveEvent(QMouseEvent* event) {
    // buttons() holds the buttons that are down during the move, so only a drag with the left
    // button recentres.
    if ((event->buttons() & Qt::LeftButton) && data_ && !data_->Empty())
        emit CentreRequested(TimeAtX(static_cast<int>(event->position().x())));
}
