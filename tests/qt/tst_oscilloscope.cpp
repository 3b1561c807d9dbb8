// The oscilloscope window against the simulated block over a
// pseudo-terminal: opened from the live data window, it takes every poll,
// pauses, remembers its span and size, saves a picture, closes with the live
// data window, and never talks to the block itself.
#include "SimulatedBlock.h"
#include "app/MainForm.h"
#include "catalogue/ParameterCatalogue.h"
#include "link/CPDrv.h"
#include "screens/BlockDataForm.h"
#include "screens/OscilloscopeForm.h"
#include "screens/ScopeSettings.h"
#include "screens/TraceStrips.h"
#include "screens/TraceStripsLayout.h"
#include "settings/ChannelSlots.h"
#include "settings/ReceiveSettings.h"
#include "sim/BlockSimulator.h"
#include "tests/qt/ProgramWindows.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QPointer>
#include <QRegularExpression>
#include <QtTest>
#include <atomic>
#include <memory>

namespace {

constexpr int PeriodIndex = 0; // 5 ms, the fastest
constexpr uint16_t Baseline = 1000;
constexpr uint16_t Spike = 5000;
constexpr int PollsBeforeSpike = 30;
constexpr int WaitMs = 20000; // generous: a loaded machine polls slowly
const uint16_t RpmAddress = uint16_t(ParameterCatalogue[0].Address); // unsigned, divisor 1

// Rows of a column of the image, between top and bottom, in the trace colour.
int TracedRows(const QImage& image, int x, int top, int bottom) {
    int traced = 0;
    for (int y = top; y < bottom; ++y)
        traced += image.pixelColor(x, y) == striplayout::TraceColour;
    return traced;
}

} // namespace

class TestOscilloscope : public QObject {
    Q_OBJECT

    std::unique_ptr<SimulatedBlock> line_;
    sim::BlockSimulator* sim_ = nullptr;
    // What the simulator does at every poll it answers (set by a test).
    std::atomic<bool> spiking_{false};
    std::atomic<bool> moving_{false};
    std::atomic<int> polls_{0};

    void useRows(int first, int count) {
        ReceiveSettings.ChannelCount = count;
        for (int k = 0; k < count; ++k)
            ReceiveSettings.ChannelParam[k] = first + k;
        MainForm->MakeMassiv();
    }

    TOscilloscopeForm* openScope() {
        BlockDataForm->open();
        QAction* entry = BlockDataForm->findChild<QAction*>("OscilloscopeMenu");
        if (!entry || entry->shortcut() != QKeySequence(Qt::Key_F6) ||
            !BlockDataForm->actions().contains(entry))
            return nullptr;
        entry->trigger();
        return OscilloscopeOf(BlockDataForm);
    }

    // Rows of the history once at least `count` are there.
    static bool waitForRows(const TOscilloscopeForm* scope, std::size_t count) {
        return QTest::qWaitFor([&] { return scope->History().Size() >= count; }, WaitMs);
    }

private slots:
    void init() {
        sim::SimOptions options;
        options.engine = false;
        // Called on the simulator's thread after each frame's reply is
        // planned: a word set here is in the next poll's reply.
        options.onFrame = [this](const sim::Frame& f) {
            if (f.bytes[1] != 0x84 || !sim_)
                return;
            const int n = ++polls_;
            if (spiking_)
                sim_->SetWord(RpmAddress, n == PollsBeforeSpike ? Spike : Baseline);
            else if (moving_)
                sim_->SetWord(RpmAddress, uint16_t(Baseline + n * 37 % 500));
        };
        spiking_ = false;
        moving_ = false;
        polls_ = 0;
        line_ = std::make_unique<SimulatedBlock>(options);
        QVERIFY(line_->started());
        sim_ = &line_->block;
        sim_->SetWord(RpmAddress, Baseline);
        ResetReceiveSettings();
        ResetChannelSlots();
        CreateProgramWindows();
        ReceiveSettings.PeriodIndex = PeriodIndex;
        MainForm->CommPort->SetInputTimeout(TestInputTimeoutMs);
        QVERIFY(BlockDataForm->SetCommPort());
        sim_->ClearLog();
    }

    void cleanup() {
        DeleteProgramWindows();
        QVERIFY(line_->boxes.empty());
        sim_ = nullptr;
        line_.reset();
    }

    void opensWithOneStripPerChannel_data() {
        QTest::addColumn<int>("channels");
        QTest::newRow("15 channels") << 15;
        QTest::newRow("1 channel") << 1;
    }
    void opensWithOneStripPerChannel() {
        QFETCH(int, channels);
        useRows(0, channels);
        sim_->SetWord(uint16_t(ParameterCatalogue[channels - 1].Address), 0xFFF6);
        TOscilloscopeForm* scope = openScope();
        QVERIFY(scope);
        QVERIFY(scope->isWindow());
        QCOMPARE(scope->parentWidget(), BlockDataForm);
        QCOMPARE(scope->windowTitle(), QString("Oscilloscope"));
        QCOMPARE(scope->History().ChannelCount(), std::size_t(channels));
        QVERIFY(waitForRows(scope, 3));
        // A strip for each channel, top to bottom, and nothing below them.
        const QRect trace = scope->Strips->TraceArea(scope->Strips->rect());
        const int stripHeight = trace.height() / channels;
        for (int c = 0; c < channels; ++c)
            QCOMPARE(scope->Strips->ChannelAt(
                         QPoint(trace.center().x(), trace.top() + c * stripHeight + 1)),
                     c);
        QCOMPARE(scope->Strips->ChannelAt(QPoint(trace.center().x(), trace.bottom() + 30)), -1);
        // The values decoded as the boxes decode them: the last channel's
        // word 0xFFF6 (signed or not, by the catalogue), the first one's 1000.
        const TParameterDef& last = ParameterCatalogue[channels - 1];
        const float expected = ChannelValue(0xFFF6, last.IsSigned != 0, last.Divisor);
        QCOMPARE(scope->History().Values(std::size_t(channels - 1)).back(), expected);
        if (channels > 1)
            QCOMPARE(scope->History().Values(0).back(), float(Baseline));
        BlockDataForm->reject();
    }

    // The simulator answers one poll with a spike: the history has it (every
    // reply is taken, not only those the boxes show) and the picture shows it
    // at every span as a narrow column that reaches the spike's value, the
    // rest of the trace flat.
    void aSpikeOfOnePollIsAColumnOfPixels_data() {
        QTest::addColumn<int>("spanKey");
        QTest::newRow("10 s, polls a column or two apart") << int(Qt::Key_2);
        QTest::newRow("30 s") << int(Qt::Key_3);
        QTest::newRow("1 min, polls sharing a column") << int(Qt::Key_4);
    }
    void aSpikeOfOnePollIsAColumnOfPixels() {
        QFETCH(int, spanKey);
        useRows(0, 1);
        spiking_ = true;
        TOscilloscopeForm* scope = openScope();
        QVERIFY(scope);
        scope->resize(1200, 700);
        scope->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(scope));
        QTest::keyClick(scope->Strips, Qt::Key(spanKey));
        QVERIFY(waitForRows(scope, PollsBeforeSpike + 20));
        const std::vector<float>& values = scope->History().Values(0);
        QCOMPARE(std::count(values.begin(), values.end(), float(Spike)), 1);

        scope->SetPaused(true);
        const QImage image = scope->Strips->grab().toImage();
        const QRect trace = scope->Strips->TraceArea(scope->Strips->rect());
        // The strip is scaled to 1000..5000 with room (more above, where the
        // spike left the scale it had): the spike's top is in the upper
        // third of the strip, the rest near its bottom.
        const int upperHalf = trace.top() + trace.height() / 2;
        const int nearTop = trace.top() + trace.height() / 3;
        int high = 0;
        int peak = 0;
        int flat = 0;
        for (int x = trace.left() + 1; x <= trace.right(); ++x) {
            const int rows = TracedRows(image, x, trace.top(), trace.bottom());
            const int upper = TracedRows(image, x, trace.top(), upperHalf);
            high += upper > 0;
            peak += TracedRows(image, x, trace.top(), nearTop) > 0;
            flat += rows > 0 && upper == 0 && rows <= 2;
        }
        QVERIFY2(peak >= 1 && high <= 6, qPrintable(QString("%1 %2").arg(peak).arg(high)));
        QVERIFY(flat > 10);
        BlockDataForm->reject();
    }

    void pauseHoldsThePictureWhilePollsGoOn() {
        useRows(0, 3);
        moving_ = true;
        TOscilloscopeForm* scope = openScope();
        QVERIFY(scope);
        scope->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(scope));
        QTest::keyClick(scope->Strips, Qt::Key_1); // 2 s: every poll moves the picture
        // More than the span kept, so that there is something to go back to.
        const TTraceData& h = scope->History();
        QVERIFY(QTest::qWaitFor([&] { return h.LastMs() - h.FirstMs() > 3000; }, WaitMs));
        QTest::keyClick(scope->Strips, Qt::Key_Space);
        QVERIFY(scope->Paused());
        const QImage held = scope->Strips->grab().toImage();
        QVERIFY(waitForRows(scope, h.Size() + 30));
        QCoreApplication::processEvents();
        QCOMPARE(scope->Strips->grab().toImage(), held);

        // Scrolled back, and then live again: the newest polls come in.
        const double pausedEnd = scope->Strips->ViewEnd();
        QTest::keyClick(scope->Strips, Qt::Key_Left);
        QVERIFY(scope->Strips->ViewEnd() < pausedEnd);
        QVERIFY(scope->Paused());
        QTest::keyClick(scope->Strips, Qt::Key_End);
        QVERIFY(!scope->Paused());
        QVERIFY(scope->Strips->ViewEnd() > pausedEnd);
        QVERIFY(scope->Strips->grab().toImage() != held);
        BlockDataForm->reject();
    }

    // Closing the live data window closes the oscilloscope; its span and
    // size come back with the next one, from its own file beside qb_store.
    void closesWithTheLiveDataWindowAndRemembersItsSpanAndSize() {
        useRows(0, 2);
        TOscilloscopeForm* scope = openScope();
        QVERIFY(scope);
        QPointer<TOscilloscopeForm> first = scope;
        scope->SetSpanIndex(3); // 1 min
        scope->resize(700, 500);
        QVERIFY(waitForRows(scope, 3));
        BlockDataForm->reject();
        QTRY_VERIFY(first.isNull());
        QVERIFY(QFile::exists(ScopeSettingsFile));

        scope = openScope();
        QVERIFY(scope);
        QCOMPARE(scope->SpanMs(), 60000.0);
        QCOMPARE(scope->size(), QSize(700, 500));
        BlockDataForm->reject();
    }

    void aNonsenseSettingsFileGivesTheDefaults() {
        QFile file(ScopeSettingsFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[oscilloscope]\nwidth=-5\nheight=abc\nspan_ms=12345\n");
        file.close();
        useRows(0, 1);
        TOscilloscopeForm* scope = openScope();
        QVERIFY(scope);
        QCOMPARE(scope->SpanMs(), 10000.0);
        // The default, as far as the screen has room.
        const QSize room = scope->screen()->availableSize();
        QCOMPARE(scope->size(), QSize(std::min(1200, room.width()), std::min(700, room.height())));
        BlockDataForm->reject();
    }

    // An unanswered poll starts a gap: no sample inside it, a sample at
    // each end, and the strips draw it as a gap.
    void anUnansweredPollStartsAGap() {
        useRows(0, 1);
        TOscilloscopeForm* scope = openScope();
        QVERIFY(scope);
        QVERIFY(waitForRows(scope, 10));
        sim_->Inject(sim::FaultMode::SilentBlock, 2 * 10); // two polls of ten tries
        const std::size_t before = scope->History().Size();
        QTRY_VERIFY_WITH_TIMEOUT(!scope->History().Gaps().empty(), WaitMs);
        QVERIFY(waitForRows(scope, before + 10));
        const TTraceData& h = scope->History();
        QCOMPARE(h.Gaps().size(), std::size_t(1));
        const TGap gap = h.Gaps().front();
        QVERIFY(gap.to > gap.from);
        std::size_t inside = 0;
        for (int64_t ms : h.Times())
            inside += ms > gap.from && ms < gap.to;
        QCOMPARE(inside, std::size_t(0));
        QVERIFY(std::count(h.Times().begin(), h.Times().end(), gap.from) == 1);
        QVERIFY(std::count(h.Times().begin(), h.Times().end(), gap.to) == 1);
        QCOMPARE(gap.reason, std::string("Data not coming from the electronic block."));
        BlockDataForm->reject();
    }

    void aMarkIsAVerticalLine() {
        useRows(0, 1);
        TOscilloscopeForm* scope = openScope();
        QVERIFY(scope);
        QVERIFY(waitForRows(scope, 20));
        scope->SetPaused(true);
        const TTraceData& h = scope->History();
        const int64_t at = h.Times()[h.Size() / 2];
        scope->AddMark(at, 7, "smoke");
        QCOMPARE(h.Marks().size(), std::size_t(1));
        const QImage image = scope->Strips->grab().toImage();
        const QRect trace = scope->Strips->TraceArea(scope->Strips->rect());
        int best = 0;
        for (int x = trace.left(); x <= trace.right(); ++x) {
            int marked = 0;
            for (int y = trace.top(); y < trace.bottom(); ++y)
                marked += image.pixelColor(x, y) == striplayout::MarkColour;
            best = std::max(best, marked);
        }
        QVERIFY2(best > trace.height() / 4, qPrintable(QString::number(best)));
        BlockDataForm->reject();
    }

    void ctrlSSavesAPictureIntoRecordings() {
        useRows(0, 2);
        TOscilloscopeForm* scope = openScope();
        QVERIFY(scope);
        QVERIFY(waitForRows(scope, 5));
        QVERIFY(!QDir("recordings").exists());
        const QString first = scope->SavePictureToRecordings();
        const QString second = scope->SavePictureToRecordings();
        QVERIFY(!first.isEmpty() && !second.isEmpty() && first != second);
        const QRegularExpression name(R"(^recordings/\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(-\d+)?\.png$)");
        for (const QString& path : {first, second}) {
            const QString relative = QDir::current().relativeFilePath(path);
            QVERIFY2(name.match(relative).hasMatch(), qPrintable(relative));
            QCOMPARE(QImage(path).size(), scope->Strips->size());
        }
        BlockDataForm->reject();
    }

    // The window only listens: whatever it is asked to do, the block gets
    // the live data window's set-up and polls and nothing else.
    void theWindowSendsNoFrame() {
        useRows(0, 4);
        moving_ = true;
        TOscilloscopeForm* scope = openScope();
        QVERIFY(scope);
        QVERIFY(waitForRows(scope, 10));
        for (int span = 0; span < TOscilloscopeForm::SpanCount; ++span)
            scope->SetSpanIndex(span);
        scope->SetPaused(true);
        scope->ScrollBy(-0.5);
        scope->AddMark(scope->History().LastMs(), 1);
        scope->GoLive();
        scope->Strips->grab();
        QVERIFY(!scope->SavePictureToRecordings().isEmpty());
        QVERIFY(waitForRows(scope, scope->History().Size() + 10));
        BlockDataForm->reject();
        int setUp = 0;
        int polls = 0;
        for (const sim::Frame& f : sim_->Frames()) {
            setUp += f.bytes[1] == 0x85;
            polls += f.bytes[1] == 0x84;
        }
        QCOMPARE(setUp, 4 + 1);
        QCOMPARE(polls + setUp, int(sim_->Frames().size()));
        QVERIFY(polls >= 20);
    }
};

QTEST_MAIN(TestOscilloscope)
#include "tst_oscilloscope.moc"
