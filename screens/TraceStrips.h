#pragma once

#include "screens/TraceScrollPicture.h"
#include "trace/StripScale.h"
#include "trace/TraceData.h"

#include <QElapsedTimer>
#include <QRegion>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

class QTimer;

// Stacked strips, one per channel, over one shared time axis, drawn with
// QPainter from min/max per pixel column: the channel's short name, unit
// and value at the left, the trace, its scale at the right. Gaps are hatched
// and never crossed by a line, marks are dotted vertical lines, two cursors
// (A solid, B dashed) and a hover line run across every strip.
//
// The data is shown, not owned: a recording's columns, or the history a
// live window appends to (call DataAppended after appending; in live mode
// the view follows the newest sample over a fixed time span, redrawn at
// most 20 times a second, and over a wide span when a column is due but at
// least 4 times a second). Once live, the widget draws its traces on the
// screen from a picture that scrolls (TTraceScrollPicture), so a frame
// draws only the newest columns; pictures for files and pages are always
// drawn whole.
//
// With interaction on: the wheel and +/- zoom, dragging and the arrows pan,
// Home/End go to either end, a double click fits everything, a left click
// sets cursor A and a right click cursor B, each on the nearest sample.
class TTraceStrips : public QWidget {
    Q_OBJECT
public:
    explicit TTraceStrips(QWidget* parent = nullptr);

    // names and units: one per channel of data (may be empty for none).
    void SetTrace(const TTraceData* data, std::vector<QString> names, std::vector<QString> units);
    const TTraceData* Trace() const { return data_; }

    void SetInteractive(bool on) { interactive_ = on; }
    void SetView(double t0, double t1);
    double ViewStart() const { return t0_; }
    double ViewEnd() const { return t1_; }
    void FitAll();
    void ZoomAt(double factor, double atMs);
    void PanBy(double shareOfView);
    void GoToStart();
    void GoToEnd();

    // Live: the view ends at the newest sample (or the end of a gap after
    // it) and spans spanMs.
    void SetLive(bool live);
    bool Live() const { return live_; }
    void SetSpanMs(double spanMs);
    double SpanMs() const { return spanMs_; }
    void DataAppended();
    // The data changed other than at its end: the scrolling picture is drawn
    // anew.
    void DataReplaced();
    // Live on the screen a whole picture comes in pieces: false while a
    // strip is still blank.
    bool PictureComplete() const { return !scroll_.HasBlank(); }
    // The strip under a point of the widget, or -1.
    int ChannelAt(const QPoint& at) const;

    // Cursor 0 is A, 1 is B; nullopt removes it.
    void SetCursor(int which, std::optional<double> ms);
    std::optional<double> Cursor(int which) const { return cursors_[which]; }
    void SetHoverLine(bool on);

    // A channel drawn against a fixed range instead of following its values.
    void SetFixedRange(std::size_t channel, double low, double high);
    void ClearFixedRange(std::size_t channel);
    TScaleRange Scale(std::size_t channel) const;

    // Draws the strips into any painter (screen, image, printer).
    void Render(QPainter& painter, const QRect& area) const;
    // The strips drawn whole at the widget's size, as a PNG file; false
    // when it cannot be written.
    bool SavePng(const QString& path) const;
    double TimeAtX(int x) const;
    // The trace area of the widget (where the columns are).
    QRect TraceArea(const QRect& area) const;

signals:
    void ViewChanged(double t0, double t1);
    void CursorChanged(int which, double ms);
    void HoverChanged(double ms);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // True when a strip's scale changed.
    bool UpdateScales();
    // A live frame: what changed since the last picture is drawn again.
    void FrameDue();
    // Brings the picture of the traces to `columns`, drawing whole strips
    // within the budget (see TTraceScrollPicture::Update); unlessDrawn: not
    // when it shows those columns with the strips' scales already.
    void UpdatePicture(const QRect& trace, const TColumnSpan& columns, double wholeBudgetMs,
                       bool unlessDrawn = false);
    // Everything but the strips' names (they stay): the traces, values,
    // scales and the time axis.
    void UpdateAllButNames();
    // Asks for the frames that finish the picture.
    void ContinuePicture();
    // The newest column clock and the columns the picture of the trace
    // area shows.
    TColumnClock Clock(const QRect& trace) const;
    TColumnSpan WantedColumns(const QRect& trace) const;
    bool VisibleRange(std::size_t channel, float& low, float& high) const;
    // The time of the sample nearest to a column: where a click puts a cursor.
    double SampleTimeAtX(int x) const;
    void ViewMoved();
    int StripHeight(const QRect& trace) const;
    void PaintScrolling(QPainter& p, const QRegion& region);
    // Texts outside `clip` (when given) are left out; the value's text is
    // found when not given.
    void DrawStripText(QPainter& p, std::size_t channel, const QRect& strip, const QRect& trace,
                       const QRect* clip = nullptr, const QString* valueText = nullptr) const;
    // A strip's value and unit: at the hover line, cursor A or the newest
    // sample in view.
    QString ValueText(std::size_t channel) const;
    void DrawStripTrace(QPainter& p, std::size_t channel, const QRect& trace,
                        const std::vector<std::size_t>& rows) const;
    void DrawGaps(QPainter& p, const QRect& trace, const QRect& all) const;
    void DrawLines(QPainter& p, const QRect& trace, const QRect& all) const;
    void DrawAxis(QPainter& p, const QRect& trace, int axisTop) const;
    int XAt(double ms, const QRect& trace) const;

    const TTraceData* data_ = nullptr;
    std::vector<QString> names_;
    std::vector<QString> units_;
    std::vector<TScaleRange> scales_;
    std::vector<TScaleRange> shownScales_; // handed to the picture, kept to spare a vector a frame
    std::vector<std::optional<TScaleRange>> fixed_;
    double t0_ = 0;
    double t1_ = 1000;
    double spanMs_ = 10000;
    bool live_ = false;
    bool interactive_ = false;
    bool hoverLine_ = false;
    bool scrolling_ = false; // draws from scroll_ on the screen
    TTraceScrollPicture scroll_;
    // The columns of the last live frame, which the screen shows (the view
    // may have moved on since); nullopt after the view moved otherwise.
    std::optional<TColumnSpan> frameSpan_;
    std::vector<QString> shownValues_; // the value texts on the screen
    std::optional<double> cursors_[2];
    std::optional<double> hover_;
    // Dragging to pan: where the press was, and the view then.
    std::optional<QPoint> pressAt_;
    bool dragging_ = false;
    double pressT0_ = 0;
    double pressT1_ = 0;
    QTimer* frameTimer_ = nullptr;
    QElapsedTimer sinceFrame_;
};
