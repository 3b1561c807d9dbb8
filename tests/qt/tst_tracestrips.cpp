// The strip widget as a live window feeds it: the view follows the newest
// reply over its time span, a pause holds it while replies go on, a spike
// one poll wide is a column of pixels, a gap is hatched and never crossed,
// and a fixed range replaces the strip's own scale.
#include "screens/TraceStrips.h"
#include "screens/TraceStripsLayout.h"
#include "trace/TraceData.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

constexpr int PeriodMs = 5;

void AppendPolls(TTraceData& data, int first, int count, int spikeAt = -1) {
    for (int i = first; i < first + count; ++i) {
        const float value = i == spikeAt ? 100.0f : 10.0f + (i % 2);
        data.Append(static_cast<int64_t>(i) * PeriodMs, &value);
    }
}

// Rows of a column of the image drawn in the trace colour.
int TracedRows(const QImage& image, int x, int top, int bottom) {
    int traced = 0;
    for (int y = top; y < bottom; ++y)
        if (image.pixelColor(x, y) == striplayout::TraceColour)
            ++traced;
    return traced;
}

// Two channels as a live window shows them: 2 s over some 500 columns.
void ShowTwoLive(TTraceStrips& strips, const TTraceData& data) {
    strips.resize(700, 240);
    strips.SetTrace(&data, {"rpm_x", "ect"}, {"1/min", "\u00B0C"});
    strips.SetSpanMs(2000);
    strips.SetLive(true);
}

} // namespace

class TestTraceStrips : public QObject {
    Q_OBJECT

private slots:
    void liveFollowsTheNewestReplyAndAPauseHolds() {
        TTraceData data(1);
        TTraceStrips strips;
        strips.resize(800, 200);
        strips.SetTrace(&data, {"rpm_x"}, {"1/min"});
        strips.SetSpanMs(2000);
        strips.SetLive(true);
        AppendPolls(data, 0, 1000);
        strips.DataAppended();
        QCOMPARE(strips.ViewEnd(), 4996.0);
        QCOMPARE(strips.ViewStart(), 2996.0);

        strips.SetLive(false);
        AppendPolls(data, 1000, 200);
        strips.DataAppended();
        QCOMPARE(strips.ViewEnd(), 4996.0);

        strips.SetLive(true);
        QCOMPARE(strips.ViewEnd(), 5996.0);
        QCOMPARE(strips.ViewEnd() - strips.ViewStart(), 2000.0);
    }

    void aSpikeIsAColumnAndAGapIsHatched() {
        TTraceData data(1);
        TTraceStrips strips;
        strips.resize(800, 200);
        strips.SetTrace(&data, {"rpm_x"}, {"1/min"});
        strips.SetSpanMs(10000);
        strips.SetLive(true);
        // 10 s at 5 ms: about three polls per column. A spike at poll 500;
        // the line is lost from 5 s to 7 s.
        AppendPolls(data, 0, 1000, 500);
        data.AddGap({4995, 7000, "Data not coming from the electronic block."});
        AppendPolls(data, 1400, 600);
        strips.DataAppended();
        const QImage image = strips.grab().toImage();
        const QRect trace = strips.TraceArea(strips.rect());
        auto xAt = [&](double ms) {
            return trace.left() +
                   static_cast<int>((ms - strips.ViewStart()) /
                                    (strips.ViewEnd() - strips.ViewStart()) * trace.width());
        };
        const int spikeX = xAt(500 * PeriodMs);
        int tallest = 0;
        for (int x = spikeX - 1; x <= spikeX + 1; ++x)
            tallest = std::max(tallest, TracedRows(image, x, trace.top(), trace.bottom()));
        QVERIFY2(tallest > trace.height() / 2, qPrintable(QString::number(tallest)));
        // Inside the gap no trace, but the hatching.
        const int middle = xAt(6000);
        QCOMPARE(TracedRows(image, middle, trace.top(), trace.bottom()), 0);
        int hatched = 0;
        for (int y = trace.top(); y < trace.bottom(); ++y)
            if (image.pixelColor(middle, y) == striplayout::GapColour)
                ++hatched;
        QVERIFY(hatched > 0);
    }

    // Live, each frame draws only the columns that came into view and the
    // one still filling: after many frames (a spike, a gap that grew while
    // drawn, the ring's end passed) the picture is the one drawn whole.
    void aScrollingPictureIsThePictureDrawnWhole() {
        TTraceData data(2);
        TTraceStrips strips;
        ShowTwoLive(strips, data);
        int64_t ms = 0;
        int64_t lastSample = 0;
        for (int frame = 0; frame < 120; ++frame) {
            const bool lost = frame >= 70 && frame < 76;
            for (int poll = 0; poll < 3; ++poll) {
                ms += 16;
                if (lost) {
                    data.AddGap({lastSample, ms, "lost"});
                    continue;
                }
                const float values[2] = {frame == 40 && poll == 1 ? 900.0f : float(ms * 13 % 50),
                                         float(frame % 7)};
                data.Append(ms, values);
                lastSample = ms;
            }
            strips.DataAppended();
            strips.grab();
        }
        const QImage scrolled = strips.grab().toImage();
        strips.DataReplaced();
        QCOMPARE(strips.grab().toImage(), scrolled);
    }

    // A fixed range narrower than the values: the trace leaves its strip's
    // range but never draws into the strip above it.
    void aFixedRangeKeepsTheTraceInItsStrip() {
        TTraceData data(2);
        TTraceStrips strips;
        ShowTwoLive(strips, data);
        strips.SetFixedRange(1, 0, 10);
        for (int i = 0; i < 300; ++i) {
            const float values[2] = {1, i % 2 ? 500.0f : -500.0f};
            data.Append(i * 5, values);
        }
        strips.DataAppended();
        const QImage image = strips.grab().toImage();
        const QRect trace = strips.TraceArea(strips.rect());
        const int stripHeight = trace.height() / 2;
        int mostInFirst = 0;
        for (int x = trace.left() + 1; x <= trace.right(); ++x)
            mostInFirst =
                std::max(mostInFirst, TracedRows(image, x, trace.top(), trace.top() + stripHeight));
        QCOMPARE(mostInFirst, 1); // the first strip's own flat line
    }

    void theHoverLineReportsItsTime() {
        TTraceData data(1);
        AppendPolls(data, 0, 100);
        TTraceStrips strips;
        strips.resize(800, 200);
        strips.SetTrace(&data, {"rpm_x"}, {"1/min"});
        strips.SetHoverLine(true);
        strips.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strips));
        QSignalSpy hover(&strips, &TTraceStrips::HoverChanged);
        const QRect trace = strips.TraceArea(strips.rect());
        QTest::mouseMove(&strips, QPoint(trace.left() + trace.width() / 2, trace.center().y()));
        QTRY_COMPARE(hover.size(), 1);
        const double t = hover.first().first().toDouble();
        QVERIFY(std::abs(t - (strips.ViewStart() + strips.ViewEnd()) / 2) <
                (strips.ViewEnd() - strips.ViewStart()) / trace.width() * 2);
    }

    void aFixedRangeReplacesTheOwnScale() {
        TTraceData data(1);
        AppendPolls(data, 0, 100);
        TTraceStrips strips;
        strips.resize(800, 200);
        strips.SetTrace(&data, {"rpm_x"}, {"1/min"});
        strips.SetFixedRange(0, -50, 250);
        QCOMPARE(strips.Scale(0).low, -50.0);
        QCOMPARE(strips.Scale(0).high, 250.0);
        strips.ClearFixedRange(0);
        QVERIFY(strips.Scale(0).low >= 9 && strips.Scale(0).high <= 12);
    }
};

QTEST_MAIN(TestTraceStrips)
#include "tst_tracestrips.moc"
