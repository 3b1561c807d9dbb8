/*
 * A widget that draws one strip per channel of a trace, stacked, over a time view [t0_, t1_), with
 * names and values at the left, each scale's ends at the right and a time axis below. It paints in
 * one of two ways. Render draws everything through the painter at each paint, and SavePng uses the
 * same path. Once SetLive(true) has been called, paints copy columns from a TTraceScrollPicture,
 * and FrameDue, driven by a single-shot timer, marks only the regions that changed. DataAppended
 * must follow data that grew and DataReplaced data that changed otherwise; SetTrace resets all
 * per-channel state.
 */
#include "screens/TraceStrips.h"

#include "screens/TraceLines.h"
#include "screens/TraceStripsLayout.h"
#include "screens/TraceText.h"
#include "trace/MinMaxReduce.h"

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

using namespace striplayout;

namespace {

// Where a strip's texts go: its name and value at the left, its scale's
// ends at the right. A low strip has the value on the name's line.
struct TStripTextPlaces {
    // Box of the bold channel name, at the strip's top left.
    QRect name;
    // Box of the value text: below the name, or on the name's row when oneLine.
    QRect value;
    // Box of the scale's upper end, at the top right of the strip.
    QRect high;
    // Box of the scale's lower end, at the bottom right of the strip.
    QRect low;
    // Set when the strip is lower than two text lines.
    bool oneLine = false;
};

TStripTextPlaces TextPlaces(const QRect& strip, const QRect& trace, int line) {
    TStripTextPlaces places;
    const int labelWidth = LabelWidth - 2 * TextInset;
    const int left = strip.left() + TextInset;
    places.oneLine = strip.height() < 2 * line;
    places.name = QRect(left, strip.top(), labelWidth, line);
    places.value = QRect(left, strip.top() + (places.oneLine ? 0 : line), labelWidth, line);
    const int scaleLeft = trace.right() + TextInset;
    const int scaleHeight = std::min(line, strip.height() / 2);
    places.high = QRect(scaleLeft, strip.top(), ScaleWidth - TextInset, scaleHeight);
    places.low =
        QRect(scaleLeft, strip.bottom() - scaleHeight, ScaleWidth - TextInset, scaleHeight);
    return places;
}

} // namespace

// The single-shot frame timer drives FrameDue. sinceFrame_ starts here so the first throttle wait
// has a base before any paint.
TTraceStrips::TTraceStrips(QWidget* parent) : QWidget(parent) {
    setObjectName("TraceStrips");
    // Names, units and numbers need no text shaping: a text laid out
    // without it costs about half, with the same pixels.
    QFont plain = font();
    plain.setStyleStrategy(QFont::PreferNoShaping);
    setFont(plain);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Every paint path fills its whole region itself (background, picture or text), so Qt need not
    // clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    frameTimer_ = new QTimer(this);
    frameTimer_->setSingleShot(true);
    connect(frameTimer_, &QTimer::timeout, this, &TTraceStrips::FrameDue);
    sinceFrame_.start();
}

// A null data pointer gives zero channels. Names and units are cut or padded to the channel count
// so that names_[c] and units_[c] are always in range.
void TTraceStrips::SetTrace(const TTraceData* data, std::vector<QString> names,
                            std::vector<QString> units) {
    data_ = data;
    const std::size_t channels = data ? data->ChannelCount() : 0;
    names.resize(channels);
    units.resize(channels);
    names_ = std::move(names);
    units_ = std::move(units);
    scales_.assign(channels, TScaleRange{});
    fixed_.assign(channels, std::nullopt);
    shownValues_.assign(channels, QString());
    frameSpan_.reset();
    scroll_.Invalidate();
    if (live_)
        DataAppended();
    else
        FitAll();
}

void TTraceStrips::SetView(double t0, double t1) {
    // The negated test also catches a NaN width. A view narrower than MinViewMs is widened to
    // exactly MinViewMs around its middle.
    if (!(t1 - t0 >= MinViewMs)) {
        const double middle = (t0 + t1) / 2;
        t0 = middle - MinViewMs / 2;
        t1 = middle + MinViewMs / 2;
    }
    // An unchanged view emits no signal and asks for no repaint.
    if (t0 == t0_ && t1 == t1_)
        return;
    t0_ = t0;
    t1_ = t1;
    ViewMoved();
}

// frameSpan_ is dropped so that the next paint works out its columns from the new view instead of
// those of the last frame.
void TTraceStrips::ViewMoved() {
    frameSpan_.reset();
    emit ViewChanged(t0_, t1_);
    update();
}

// With data from 0 to 1000 ms, a span above MinViewMs and a widget 500 wide, the view is 0 to
// 1002.
void TTraceStrips::FitAll() {
    if (!data_ || data_->Empty())
        return;
    // One more column's worth at the end keeps the newest sample in view.
    const double span = std::max<double>(data_->LastMs() - data_->FirstMs(), MinViewMs);
    SetView(data_->FirstMs(), data_->FirstMs() + span * (1 + 1.0 / std::max(1, width())));
}

// atMs keeps its place in the view. With view 0..100, atMs 50 and factor 0.5, the view becomes
// 25..75.
void TTraceStrips::ZoomAt(double factor, double atMs) {
    SetView(atMs - (atMs - t0_) * factor, atMs + (t1_ - atMs) * factor);
}

// shareOfView is a fraction of the view's width; a negative value moves towards earlier times.
void TTraceStrips::PanBy(double shareOfView) {
    const double shift = (t1_ - t0_) * shareOfView;
    SetView(t0_ + shift, t1_ + shift);
}

void TTraceStrips::GoToStart() {
    if (data_ && !data_->Empty())
        SetView(data_->FirstMs(), data_->FirstMs() + (t1_ - t0_));
}

// Keeps the width, ending the view one millisecond past the last sample so that sample's
// millisecond is the last one in view.
void TTraceStrips::GoToEnd() {
    if (data_ && !data_->Empty())
        SetView(data_->LastMs() + 1 - (t1_ - t0_), data_->LastMs() + 1);
}

// scrolling_ is only ever turned on here, so after live ends the widget keeps painting through the
// scroll picture.
void TTraceStrips::SetLive(bool live) {
    live_ = live;
    frameSpan_.reset();
    scrolling_ = scrolling_ || live;
    if (live_)
        DataAppended();
}

// Outside live mode the view keeps its end and takes the new span backwards from it.
void TTraceStrips::SetSpanMs(double spanMs) {
    spanMs_ = std::max(spanMs, MinViewMs);
    frameSpan_.reset();
    if (live_)
        DataAppended();
    else
        SetView(t1_ - spanMs_, t1_);
}

// The view follows the data's end on every call and ViewChanged is emitted each time, but a
// repaint is only scheduled when the timer is idle.
void TTraceStrips::DataAppended() {
    if (!live_ || !data_ || data_->Empty())
        return;
    t1_ = data_->EndMs() + 1;
    t0_ = t1_ - spanMs_;
    emit ViewChanged(t0_, t1_);
    // At most one picture per frame interval however fast replies come: a
    // column's time, within the shortest and longest interval.
    if (frameTimer_->isActive())
        return;
    // A trace 500 wide with a 10000 ms span gives 20 ms per column. If 20 lies within both bounds
    // and the last paint was 5 ms ago, the timer waits 15 ms.
    const double columnMs = Clock(TraceArea(rect())).msPerColumn;
    const qint64 interval =
        static_cast<qint64>(std::clamp<double>(columnMs, FrameIntervalMs, LongestFrameIntervalMs));
    // sinceFrame_ restarts at each paint, so the wait counts from the last paint; an overdue frame
    // gets 0.
    const qint64 wait = interval - sinceFrame_.elapsed();
    frameTimer_->start(static_cast<int>(std::max<qint64>(0, wait)));
}

// The picture is discarded, and everything except the name column is repainted, since the names
// cannot have changed.
void TTraceStrips::DataReplaced() {
    frameSpan_.reset();
    scroll_.Invalidate();
    UpdateAllButNames();
}

// The region is the trace area through the right edge (traces and scale ends), each strip's value
// box, and everything below the last strip (the axis).
void TTraceStrips::UpdateAllButNames() {
    const QRect area = rect();
    const QRect trace = TraceArea(area);
    const std::size_t channels = data_ ? data_->ChannelCount() : 0;
    const int stripHeight = StripHeight(trace);
    const int line = fontMetrics().height();
    QRegion region(QRect(trace.left(), area.top(), area.right() - trace.left() + 1, area.height()));
    for (std::size_t c = 0; c < channels; ++c) {
        const int top = trace.top() + static_cast<int>(c) * stripHeight;
        region += TextPlaces(QRect(area.left(), top, area.width(), stripHeight), trace, line).value;
    }
    const int bottom = trace.top() + static_cast<int>(channels) * stripHeight;
    region += QRect(area.left(), bottom, area.width(), area.bottom() - bottom + 1);
    update(region);
}

// Returns -1 above the traces, with no channels, or below the last strip. Otherwise the strip
// index is found by integer division by the strip height.
int TTraceStrips::ChannelAt(const QPoint& at) const {
    const QRect trace = TraceArea(rect());
    const std::size_t channels = data_ ? data_->ChannelCount() : 0;
    if (channels == 0 || at.y() < trace.top())
        return -1;
    const std::size_t c = static_cast<std::size_t>((at.y() - trace.top()) / StripHeight(trace));
    return c < channels ? static_cast<int>(c) : -1;
}

// Strips are at least MinStripHeight high, so with many channels they can run past the trace
// area's bottom.
int TTraceStrips::StripHeight(const QRect& trace) const {
    const int channels = data_ ? static_cast<int>(data_->ChannelCount()) : 0;
    return channels == 0 ? trace.height() : std::max(MinStripHeight, trace.height() / channels);
}

// which indexes cursors_: 0 is cursor A and 1 is cursor B. Clearing a cursor repaints without
// emitting.
void TTraceStrips::SetCursor(int which, std::optional<double> ms) {
    cursors_[which] = ms;
    if (ms)
        emit CursorChanged(which, *ms);
    update();
}

void TTraceStrips::SetHoverLine(bool on) {
    hoverLine_ = on;
    hover_.reset();
    update();
}

// A range that is empty or inverted, or a channel out of range, is ignored, but the widget still
// repaints.
void TTraceStrips::SetFixedRange(std::size_t channel, double low, double high) {
    if (channel < fixed_.size() && high > low)
        fixed_[channel] = TScaleRange{low, high, true};
    update();
}

// The fitted scale is reset too, so the next fit starts from a default TScaleRange rather than
// from the fixed range's neighbourhood.
void TTraceStrips::ClearFixedRange(std::size_t channel) {
    if (channel < fixed_.size())
        fixed_[channel].reset();
    if (channel < scales_.size())
        scales_[channel] = TScaleRange{};
    update();
}

// Order of precedence: a fixed range, then the last fitted scale if it is valid, then a fresh fit
// of the rows in view.
TScaleRange TTraceStrips::Scale(std::size_t channel) const {
    if (channel < fixed_.size() && fixed_[channel])
        return *fixed_[channel];
    if (channel < scales_.size() && scales_[channel].valid)
        return scales_[channel];
    // Not drawn on the screen yet (a picture or a page made first): fit
    // what is in view.
    float low = 0;
    float high = 0;
    if (channel < scales_.size() && VisibleRange(channel, low, high))
        return NextScale({}, low, high);
    return TScaleRange{};
}

// Each side is at least 1, so TimeAtX and Clock never divide by zero.
QRect TTraceStrips::TraceArea(const QRect& area) const {
    return QRect(area.left() + LabelWidth, area.top() + MarginTop,
                 std::max(1, area.width() - LabelWidth - ScaleWidth),
                 std::max(1, area.height() - MarginTop - AxisHeight));
}

// Linear over the trace area: its left edge gives t0_ and left plus width gives t1_.
double TTraceStrips::TimeAtX(int x) const {
    const QRect trace = TraceArea(rect());
    return t0_ + (t1_ - t0_) * (x - trace.left()) / trace.width();
}

// Snaps to the nearest sample's time, so cursors always sit on samples when there is data.
double TTraceStrips::SampleTimeAtX(int x) const {
    const double t = TimeAtX(x);
    if (!data_ || data_->Empty())
        return t;
    return static_cast<double>(data_->Times()[data_->NearestRow(t)]);
}

// x is clamped before the cast so that times far outside the view cannot overflow int. floor keeps
// negative offsets on the left pixel.
int TTraceStrips::XAt(double ms, const QRect& trace) const {
    const double x = trace.left() + (ms - t0_) / (t1_ - t0_) * trace.width();
    return static_cast<int>(std::floor(std::clamp(x, -1e6, 1e6)));
}

// Returns false with no data, or when RangeMinMax finds nothing in the rows of the view.
bool TTraceStrips::VisibleRange(std::size_t channel, float& low, float& high) const {
    if (!data_)
        return false;
    std::size_t begin = 0;
    std::size_t end = 0;
    data_->RowsBetween(t0_, t1_, begin, end);
    return data_->RangeMinMax(channel, begin, end, low, high);
}

// The fitted scale of each channel moves through NextScale from its previous one. Channels with no
// values in view keep theirs, and fixed ranges play no part here. Returns whether any scale
// changed.
bool TTraceStrips::UpdateScales() {
    if (!data_)
        return false;
    // The rows in view, found once for every channel.
    std::size_t begin = 0;
    std::size_t end = 0;
    data_->RowsBetween(t0_, t1_, begin, end);
    bool changed = false;
    for (std::size_t c = 0; c < scales_.size(); ++c) {
        float low = 0;
        float high = 0;
        if (!data_->RangeMinMax(c, begin, end, low, high))
            continue;
        const TScaleRange next = NextScale(scales_[c], low, high);
        changed = changed || !SameScale(next, scales_[c]);
        scales_[c] = next;
    }
    return changed;
}

void TTraceStrips::paintEvent(QPaintEvent* event) {
    // Restarted at each paint, so the next DataAppended waits a full interval from now.
    sinceFrame_.restart();
    // A live frame found the scales just before.
    if (!scrolling_ || !frameSpan_)
        UpdateScales();
    QPainter p(this);
    if (scrolling_)
        PaintScrolling(p, event->region());
    else
        Render(p, rect());
}

// Depends only on spanMs_ and the trace width, not on t0_. A 10000 ms span over 500 px gives 20 ms
// per column.
TColumnClock TTraceStrips::Clock(const QRect& trace) const {
    // Columns as wide as the span over the trace area.
    return TColumnClock{spanMs_ / trace.width()};
}

// The span always has as many columns as the trace is wide. If ColumnOf gives 500 for a trace 500
// wide, the span is 1..500.
TColumnSpan TTraceStrips::WantedColumns(const QRect& trace) const {
    // The newest column is the one of the view's last millisecond.
    const int64_t newest = Clock(trace).ColumnOf(t1_ - 1);
    return {newest - trace.width() + 1, newest};
}

// Outside scrolling mode the frame is simply a full repaint.
void TTraceStrips::FrameDue() {
    if (!scrolling_) {
        update();
        return;
    }
    // Only what changes: the trace area (the columns that came into view
    // and those still filling; the rest is moved on the screen), the strips
    // drawn whole with their scales' ends, the values whose text changed,
    // and the time axis when the columns moved.
    UpdateScales();
    const QRect area = rect();
    const QRect trace = TraceArea(area);
    const std::size_t channels = data_ ? data_->ChannelCount() : 0;
    const std::optional<TColumnSpan> before = frameSpan_;
    const TColumnSpan wanted = WantedColumns(trace);
    frameSpan_ = wanted;
    // No channels, or a channel count that differs from the one SetTrace sized shownValues_ for:
    // repaint everything.
    if (channels == 0 || shownValues_.size() != channels) {
        update();
        return;
    }
    // On the first frame, or after the trace width changed, the screen's pixels cannot be reused
    // by scrolling.
    if (!scroll_.Drawn() || !before || before->Count() != wanted.Count()) {
        UpdateAllButNames();
        return;
    }
    // The screen's columns from this one on were drawn while still open.
    const std::optional<int64_t> openFrom = scroll_.Drawn()->openFrom;
    // A hidden widget draws every strip whole at once; a visible one only as many as WholeStripsMs
    // allows per frame.
    UpdatePicture(trace, wanted, isVisible() ? WholeStripsMs : TTraceScrollPicture::NoLimit);
    const int stripHeight = StripHeight(trace);
    const int bottom = trace.top() + static_cast<int>(channels) * stripHeight;
    // If the last frame started at column 100 and this one at 103, the shift is 3. A negative
    // shift, or one of at least the width, repaints the whole trace area.
    const int64_t shift = wanted.first - before->first;
    QRegion region;
    if (shift >= 0 && shift < wanted.Count()) {
        if (shift > 0 && isVisible())
            // Not the frame's column at the left edge: it is under the
            // strips' frame line.
            scroll(static_cast<int>(-shift), 0,
                   QRect(trace.left() + 1, trace.top(), trace.width() - 1, bottom - trace.top()));
        // Repaints from the old open column onwards, which holds the newly drawn columns and the
        // one that was still filling. With openFrom 600 and wanted.first 103, that is from x
        // offset 497.
        const int firstX = trace.left() + static_cast<int>(std::clamp<int64_t>(
                                              openFrom ? *openFrom - wanted.first : wanted.Count(),
                                              0, trace.width()));
        region += QRect(firstX, trace.top(), trace.right() - firstX + 1, trace.height());
    } else {
        region += trace;
    }
    const int line = fontMetrics().height();
    for (std::size_t c = 0; c < channels; ++c) {
        const int top = trace.top() + static_cast<int>(c) * stripHeight;
        const TStripTextPlaces places =
            TextPlaces(QRect(area.left(), top, area.width(), stripHeight), trace, line);
        // A value box is only repainted when its text differs from the text last painted there.
        if (ValueText(c) != shownValues_[c])
            region += places.value;
        const std::vector<std::size_t>& whole = scroll_.DrawnWhole();
        // A strip drawn whole may have a new scale, so its whole trace and both scale ends are
        // repainted.
        if (std::find(whole.begin(), whole.end(), c) != whole.end())
            region += QRect(trace.left(), top, trace.width(), stripHeight)
                          .united(places.high)
                          .united(places.low);
    }
    // The axis labels move with the columns.
    if (shift != 0)
        region += QRect(area.left(), bottom, area.width(), area.bottom() - bottom + 1);
    update(region);
    ContinuePicture();
}

// data_ must be non-null: both callers first rule out zero channels. With unlessDrawn set, the
// picture is left alone when its columns and scales already match, so a paint right after a frame
// draws nothing again.
void TTraceStrips::UpdatePicture(const QRect& trace, const TColumnSpan& columns,
                                 double wholeBudgetMs, bool unlessDrawn) {
    const std::size_t channels = data_->ChannelCount();
    shownScales_.resize(channels);
    bool sameScales = scroll_.Scales().size() == channels;
    for (std::size_t c = 0; c < channels; ++c) {
        shownScales_[c] = Scale(c);
        sameScales = sameScales && SameScale(shownScales_[c], scroll_.Scales()[c]);
    }
    const std::optional<TDrawnColumns>& drawn = scroll_.Drawn();
    if (unlessDrawn && sameScales && drawn && drawn->span.first == columns.first &&
        drawn->span.last == columns.last)
        return;
    scroll_.Update(*data_, Clock(trace), columns, StripHeight(trace), shownScales_, wholeBudgetMs);
}

// The zero-delay start is always taken for blank strips. For a pending rescale the timer is only
// started when idle, so a scheduled frame keeps its time.
void TTraceStrips::ContinuePicture() {
    // Blank strips come in the next turn of the event loop; a strip waiting
    // for its new scale in a frame to come.
    if (scroll_.HasBlank())
        frameTimer_->start(0);
    else if (scroll_.RescalePending() && !frameTimer_->isActive())
        frameTimer_->start(FrameIntervalMs);
}

// around is the label column, the scale column, the strip above the traces and everything below
// the strips; the picture covers the rest.
void TTraceStrips::PaintScrolling(QPainter& p, const QRegion& region) {
    const QRect area = rect();
    const QRect trace = TraceArea(area);
    const std::size_t channels = data_ ? data_->ChannelCount() : 0;
    const bool empty = channels == 0 || !(t1_ > t0_);
    const int stripHeight = StripHeight(trace);
    const int bottom = empty ? trace.top() : trace.top() + static_cast<int>(channels) * stripHeight;
    // The strips' traces; the picture covers them, the background the rest.
    const QRect traces(trace.left(), trace.top(), trace.width(), bottom - trace.top());
    const QRect around[] = {
        QRect(area.left(), area.top(), trace.left() - area.left(), area.height()),
        QRect(trace.right() + 1, area.top(), area.right() - trace.right(), area.height()),
        QRect(trace.left(), area.top(), trace.width(), trace.top() - area.top()),
        QRect(trace.left(), bottom, trace.width(), area.bottom() - bottom + 1)};
    if (!empty) {
        // On the screen the columns of the last frame: what is there was
        // moved for them. Whole strips off the screen all at once; on it
        // the frames draw them, each in a turn of its own (FrameDue).
        const TColumnSpan columns =
            frameSpan_ && frameSpan_->Count() == trace.width() ? *frameSpan_ : WantedColumns(trace);
        // A frame brought the picture to its columns just before: the paint
        // shows it as it is.
        UpdatePicture(trace, columns, isVisible() ? 0 : TTraceScrollPicture::NoLimit,
                      isVisible() && frameSpan_);
        const int line = fontMetrics().height();
        for (std::size_t c = 0; c < channels; ++c) {
            const int top = trace.top() + static_cast<int>(c) * stripHeight;
            const TStripTextPlaces places =
                TextPlaces(QRect(area.left(), top, area.width(), stripHeight), trace, line);
            // Records the text painted now, which FrameDue compares with to decide whether a value
            // box needs repainting.
            if (region.intersects(places.value) || region.intersects(places.name))
                shownValues_[c] = ValueText(c);
        }
        ContinuePicture();
    }
    // One rectangle of the region at a time: under a clip of one rectangle
    // the painter copies and fills plainly (see TTraceScrollPicture::Draw).
    for (const QRect& r : region) {
        p.setClipRect(r);
        for (const QRect& part : around)
            if (r.intersects(part))
                p.fillRect(r & part, Background);
        if (empty)
            continue;
        // Draw sets its own clip, so the clip is restored to r before the texts are drawn.
        scroll_.Draw(p, trace.topLeft(), r);
        p.setClipRect(r);
        for (std::size_t c = 0; c < channels; ++c) {
            const int top = trace.top() + static_cast<int>(c) * stripHeight;
            const QRect strip(area.left(), top, area.width(), stripHeight);
            if (r.intersects(strip))
                DrawStripText(p, c, strip, QRect(trace.left(), top, trace.width(), stripHeight), &r,
                              &shownValues_[c]);
        }
        if (r.intersects(traces))
            DrawLines(p, trace, traces);
        // Only rectangles that reach the axis's top draw it.
        if (r.bottom() >= bottom)
            DrawAxis(p, trace, bottom);
    }
}

// A full redraw through the painter, without the scroll picture. The rows per column are found
// once and shared by every channel.
void TTraceStrips::Render(QPainter& p, const QRect& area) const {
    p.fillRect(area, Background);
    p.setPen(TextColour);
    const QRect trace = TraceArea(area);
    const std::size_t channels = data_ ? data_->ChannelCount() : 0;
    if (channels == 0 || !(t1_ > t0_))
        return;
    const int stripHeight = StripHeight(trace);
    const std::vector<std::size_t> rows = ColumnRows(data_->Times(), {t0_, t1_, trace.width()});
    for (std::size_t c = 0; c < channels; ++c) {
        const int top = trace.top() + static_cast<int>(c) * stripHeight;
        const QRect strip(area.left(), top, area.width(), stripHeight);
        const QRect stripTrace(trace.left(), top, trace.width(), stripHeight);
        DrawStripText(p, c, strip, stripTrace);
        DrawStripTrace(p, c, stripTrace, rows);
    }
    const int bottom = trace.top() + static_cast<int>(channels) * stripHeight;
    const QRect all(trace.left(), trace.top(), trace.width(), bottom - trace.top());
    DrawGaps(p, trace, all);
    DrawLines(p, trace, all);
    DrawAxis(p, trace, bottom);
}

// Draws at the widget's size into an image of its own, independent of the screen; returns whether
// saving succeeded.
bool TTraceStrips::SavePng(const QString& path) const {
    QImage image(size(), QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setFont(font());
    Render(painter, image.rect());
    painter.end();
    return image.save(path, "PNG");
}

// A gap is at least one pixel wide, starting one right of its start: x0 10 and x1 10 give x1 11
// and a rectangle at 11, width 1.
void TTraceStrips::DrawGaps(QPainter& p, const QRect& trace, const QRect& all) const {
    p.save();
    p.setClipRect(all);
    for (const TGap& g : data_->Gaps()) {
        if (g.to <= t0_ || g.from >= t1_)
            continue;
        const int x0 = XAt(static_cast<double>(g.from), trace);
        const int x1 = std::max(x0 + 1, XAt(static_cast<double>(g.to), trace));
        p.fillRect(QRect(x0 + 1, all.top(), std::max(1, x1 - x0 - 1), all.height()),
                   QBrush(GapColour, Qt::BDiagPattern));
    }
    p.restore();
}

// Returns before save and restore when there is nothing to draw. IntersectClip keeps the caller's
// clip, such as a single region rectangle.
void TTraceStrips::DrawLines(QPainter& p, const QRect& trace, const QRect& all) const {
    // Marks, cursors and the hover line run across every strip.
    const bool anyMark = std::any_of(data_->Marks().begin(), data_->Marks().end(),
                                     [this](const TMark& m) { return m.ms >= t0_ && m.ms < t1_; });
    if (!anyMark && !cursors_[0] && !cursors_[1] && !(hoverLine_ && hover_))
        return;
    p.save();
    p.setClipRect(all, Qt::IntersectClip);
    for (const TMark& m : data_->Marks()) {
        if (m.ms < t0_ || m.ms >= t1_)
            continue;
        const int x = XAt(static_cast<double>(m.ms), trace);
        p.setPen(QPen(MarkColour, 1, Qt::DotLine));
        p.drawLine(x, all.top(), x, all.bottom());
        p.setPen(MarkColour);
        p.drawText(x + 2, all.top() + p.fontMetrics().ascent(), QString::number(m.number));
    }
    // Cursor A is drawn solid and cursor B dashed.
    const Qt::PenStyle cursorStyles[2] = {Qt::SolidLine, Qt::DashLine};
    for (int k = 0; k < 2; ++k)
        if (cursors_[k] && *cursors_[k] >= t0_ && *cursors_[k] < t1_) {
            const int x = XAt(*cursors_[k], trace);
            p.setPen(QPen(CursorColour, 1, cursorStyles[k]));
            p.drawLine(x, all.top(), x, all.bottom());
            p.drawText(x + 2, all.bottom() - 2, k == 0 ? "A" : "B");
        }
    if (hoverLine_ && hover_) {
        const int x = XAt(*hover_, trace);
        p.setPen(QPen(HoverColour, 1, Qt::DotLine));
        p.drawLine(x, all.top(), x, all.bottom());
    }
    p.restore();
}

// With clip null every part is drawn (Render). A given valueText is drawn as it stands instead of
// being worked out again.
void TTraceStrips::DrawStripText(QPainter& p, std::size_t channel, const QRect& strip,
                                 const QRect& trace, const QRect* clip,
                                 const QString* valueText) const {
    auto shown = [clip](const QRect& r) { return !clip || clip->intersects(r); };
    // The strip's frame: lines of one pixel, as rectangles (the fastest
    // way to the screen), where they are to be drawn.
    const QRect frame[] = {
        QRect(strip.left(), strip.bottom(), trace.left() - strip.left(), 1),
        QRect(trace.right() + 1, strip.bottom(), strip.right() - trace.right(), 1),
        QRect(trace.left(), strip.top(), 1, strip.height()),
        QRect(trace.right() + 1, strip.top(), 1, strip.height())};
    for (const QRect& line : frame)
        if (shown(line))
            p.fillRect(line, GridColour);

    const QFontMetrics fm = p.fontMetrics();
    const TStripTextPlaces places = TextPlaces(strip, trace, fm.height());
    const QFont plain = p.font();
    p.setPen(TextColour);
    // Name, unit and the value at the hover line, cursor A or the newest
    // sample in view. A low strip has the value on the name's line, at its
    // right.
    if (shown(places.value) || shown(places.name)) {
        const QString value = valueText ? *valueText : ValueText(channel);
        // On one line the value sits at the right end of the box and the name is narrowed by the
        // value's width plus an inset.
        const int valueWidth = places.oneLine ? fm.horizontalAdvance(value) : 0;
        const int nameWidth =
            places.oneLine ? places.name.width() - valueWidth - TextInset : places.name.width();
        if (places.oneLine || shown(places.name)) {
            QFont bold = plain;
            bold.setBold(true);
            p.setFont(bold);
            p.drawText(places.name, Qt::AlignLeft | Qt::AlignVCenter,
                       p.fontMetrics().elidedText(names_[channel], Qt::ElideRight,
                                                  std::max(0, nameWidth)));
            p.setFont(plain);
        }
        // At a point, not in a box: the value changes at every frame, and
        // a box costs a layout of its own.
        const int x = places.oneLine ? places.value.right() + 1 - valueWidth : places.value.left();
        const int baseline =
            places.value.top() + (places.value.height() - fm.height()) / 2 + fm.ascent();
        p.drawText(QPoint(x, baseline), value);
    }
    // The scale's ends, as far as the strip has room for both.
    if (shown(places.high) || shown(places.low)) {
        // On the screen, the scale the strip's trace is drawn against.
        const TScaleRange scale =
            clip && channel < scroll_.Scales().size() ? scroll_.Scales()[channel] : Scale(channel);
        const double low = scale.valid ? scale.low : 0;
        // An invalid or flat scale is shown as low..low+1.
        const double high = scale.valid && scale.high > scale.low ? scale.high : low + 1;
        p.drawText(places.high, Qt::AlignLeft | Qt::AlignVCenter, TraceValueText(high));
        p.drawText(places.low, Qt::AlignLeft | Qt::AlignVCenter, TraceValueText(low));
    }
}

// The value is taken at the hover line if it is on, else at cursor A, else at the earlier of t1_
// and the last sample. data_ must be non-null. Empty data gives only a space and the unit.
QString TTraceStrips::ValueText(std::size_t channel) const {
    std::optional<double> at = hoverLine_ && hover_ ? hover_ : cursors_[0];
    if (!at)
        at = std::min<double>(t1_, data_->LastMs());
    return (data_->Empty() ? QString()
                           : TraceValueText(data_->Values(channel)[data_->NearestRow(*at)])) +
           " " + units_[channel];
}

void TTraceStrips::DrawStripTrace(QPainter& p, std::size_t channel, const QRect& trace,
                                  const std::vector<std::size_t>& rows) const {
    p.setPen(GridColour);
    p.drawLine(trace.left(), trace.bottom(), trace.right(), trace.bottom());
    p.drawLine(trace.left(), trace.top(), trace.left(), trace.bottom());
    const TReduction r = data_->Reduce(channel, {t0_, t1_, trace.width()}, rows);
    const std::vector<QLine> lines = TraceLines(
        r, trace.left(), [&](double ms) { return XAt(ms, trace); },
        TValueRows(Scale(channel), trace));
    p.save();
    // Widened by one pixel because XAt(t1_) is right plus one, so a line to the view's end is not
    // cut off.
    p.setClipRect(trace.adjusted(0, 0, 1, 0));
    p.setPen(QPen(TraceColour, 0));
    p.drawLines(lines.data(), static_cast<int>(lines.size()));
    p.restore();
}

// Ticks start at the first multiple of step at or after t0_: with step 500 and t0_ 1200, they fall
// at 1500, 2000 and so on.
void TTraceStrips::DrawAxis(QPainter& p, const QRect& trace, int axisTop) const {
    const double step = RoundStep(t1_ - t0_, AxisTicks);
    p.setPen(TextColour);
    p.drawLine(trace.left(), axisTop, trace.right(), axisTop);
    const int textTop = axisTop + TickLength;
    for (double t = std::ceil(t0_ / step) * step; t < t1_; t += step) {
        const int x = XAt(t, trace);
        p.drawLine(x, axisTop, x, axisTop + TickLength);
        const QString label = AxisTimeText(t, step);
        const int w = p.fontMetrics().horizontalAdvance(label);
        p.drawText(QRect(x - w / 2, textTop, w + 1, AxisHeight - TickLength), Qt::AlignCenter,
                   label);
    }
}

// Ignored while live or not interactive. Each notch multiplies the view's width by ZoomStep or its
// inverse, keeping the time under the pointer in place.
void TTraceStrips::wheelEvent(QWheelEvent* event) {
    if (!interactive_ || live_)
        return QWidget::wheelEvent(event);
    const double notches = event->angleDelta().y() / static_cast<double>(WheelNotch);
    ZoomAt(std::pow(ZoomStep, -notches), TimeAtX(static_cast<int>(event->position().x())));
    event->accept();
}

void TTraceStrips::mousePressEvent(QMouseEvent* event) {
    if (!interactive_)
        return QWidget::mousePressEvent(event);
    // A right click sets cursor B at once. A left press is only recorded, since it becomes either
    // a drag or a click that sets cursor A.
    if (event->button() == Qt::RightButton) {
        SetCursor(1, SampleTimeAtX(static_cast<int>(event->position().x())));
    } else if (event->button() == Qt::LeftButton) {
        pressAt_ = event->position().toPoint();
        dragging_ = false;
        pressT0_ = t0_;
        pressT1_ = t1_;
    }
    event->accept();
}

void TTraceStrips::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (interactive_ && pressAt_ && (event->buttons() & Qt::LeftButton)) {
        // Dragging starts once the pointer moves more than DragThreshold pixels sideways. The
        // shift is measured from the view at the press, so it does not accumulate: in a 1000 ms
        // view over 500 px, 50 px to the left moves the view 100 ms later.
        if (std::abs(at.x() - pressAt_->x()) > DragThreshold)
            dragging_ = true;
        if (dragging_) {
            const double shift =
                (pressT1_ - pressT0_) * (pressAt_->x() - at.x()) / TraceArea(rect()).width();
            SetView(pressT0_ + shift, pressT1_ + shift);
        }
    }
    // The hover line follows the pointer even when the widget is not interactive.
    if (hoverLine_) {
        hover_ = TimeAtX(at.x());
        emit HoverChanged(*hover_);
        update();
    }
}

void TTraceStrips::mouseReleaseEvent(QMouseEvent* event) {
    // A left release without a drag is a click: it sets cursor A on the nearest sample.
    if (interactive_ && pressAt_ && event->button() == Qt::LeftButton && !dragging_)
        SetCursor(0, SampleTimeAtX(static_cast<int>(event->position().x())));
    pressAt_.reset();
    dragging_ = false;
}

void TTraceStrips::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!interactive_ || event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    // The press is dropped so that the release after the double click does not set cursor A.
    pressAt_.reset();
    FitAll();
}

void TTraceStrips::keyPressEvent(QKeyEvent* event) {
    if (!interactive_)
        return QWidget::keyPressEvent(event);
    // Keyboard zooms centre on the view's middle; the arrow keys pan by PanStep of the view's
    // width.
    const double middle = (t0_ + t1_) / 2;
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        ZoomAt(1 / ZoomStep, middle);
        break;
    case Qt::Key_Minus:
        ZoomAt(ZoomStep, middle);
        break;
    case Qt::Key_Left:
        PanBy(-PanStep);
        break;
    case Qt::Key_Right:
        PanBy(PanStep);
        break;
    case Qt::Key_Home:
        GoToStart();
        break;
    case Qt::Key_End:
        GoToEnd();
        break;
    default:
        return QWidget::keyPressEvent(event);
    }
    event->accept();
}

void TTraceStrips::leaveEvent(QEvent* event) {
    // The hover is cleared when the pointer leaves, so the line and the hover value disappear.
    if (hoverLine_ && hover_) {
        hover_.reset();
        update();
    }
    QWidget::leaveEvent(event);
}
