#pragma once

#include "trace/TraceData.h"

#include <QImage>
#include <QWidget>
#include <vector>

// The whole recording in one narrow picture under the strips: every channel
// scaled to its own range, drawn over one another, with the span the strips
// show marked. A click or drag centres the strips there. While a file loads
// it fills part by part, each part placed by how far into the file it lies.
class TTraceOverview : public QWidget {
    Q_OBJECT
public:
    // The extremes per channel of the rows read between two shares (0..1)
    // of the file.
    struct LoadingPart {
        double from = 0;
        double to = 0;
        std::vector<float> min;
        std::vector<float> max;
    };

    explicit TTraceOverview(QWidget* parent = nullptr);

    void SetTrace(const TTraceData* data);
    void SetView(double t0, double t1);
    void AddLoadingPart(LoadingPart part);
    std::size_t LoadingParts() const { return parts_.size(); }

signals:
    void CentreRequested(double ms);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void DrawData(QPainter& p);
    void DrawChannels(QPainter& p, const QRect& area, double first, double last) const;
    void DrawParts(QPainter& p) const;
    double TimeAtX(int x) const;

    const TTraceData* data_ = nullptr;
    std::vector<LoadingPart> parts_;
    QImage traces_; // the channels drawn once; only the view's mark moves
    double t0_ = 0;
    double t1_ = 0;
};
