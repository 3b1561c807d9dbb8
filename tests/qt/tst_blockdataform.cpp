// The live data window against the simulated block over a pseudo-terminal.
#include "SimulatedBlock.h"
#include "app/MainForm.h"
#include "catalogue/ParameterCatalogue.h"
#include "link/CPDrv.h"
#include "link/LinkState.h"
#include "link/ThdTimer.h"
#include "screens/BlockDataForm.h"
#include "screens/COMErrorForm.h"
#include "screens/ErrorBox.h"
#include "screens/ValueFormat.h"
#include "settings/ChannelSlots.h"
#include "settings/ReceiveSettings.h"
#include "sim/BlockSimulator.h"
#include "tests/qt/WindowFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>
#include <memory>
#include <vector>

namespace {

// 100 ms: a poll cycle longer than the display's own interval.
constexpr int EveryPollShownPeriodIndex = 4;

// A raw word for a catalogue row that exercises its sign and divisor.
uint16_t RawFor(int row) {
    return uint16_t(0x7F00 + row * 0x0123);
}

} // namespace

class TestBlockDataForm : public QObject, public TWindowFixture {
    Q_OBJECT

    // Index of the first poll frame at or after `from`, or -1.
    int firstPoll(size_t from = 0) const {
        const auto f = frames();
        for (size_t i = from; i < f.size(); ++i)
            if (FrameBytes(f[i]) == PollFrame)
                return int(i);
        return -1;
    }

    QLineEdit* box(int row) const {
        return BlockDataForm->findChild<QLineEdit*>(QString("MaskEdit%1").arg(row));
    }

    void useRows(int first, int count) {
        ReceiveSettings.ChannelCount = count;
        for (int k = 0; k < count; ++k)
            ReceiveSettings.ChannelParam[k] = first + k;
        MainForm->MakeMassiv();
    }

private slots:
    void init() {
        sim::SimOptions options;
        options.engine = false;
        QVERIFY(startBlock(options));
        makeWindows();
        ReceiveSettings.PeriodIndex = FastPeriodIndex;
        QVERIFY(BlockDataForm->SetCommPort());
        sim_->ClearLog();
    }

    void cleanup() {
        DeleteProgramWindows();
        QVERIFY(line_->boxes.empty());
        endBlock();
    }

    // The widest values (the most negative signed word, the largest unsigned
    // one) fit their boxes whole: a box that scrolls hides the leading digit.
    void theWidestValuesStayWhole() {
        for (int row = 1; row <= 16; ++row) {
            const QLineEdit* b = box(row);
            // A line edit keeps 2 pixels each side and one for the cursor.
            const int room = b->contentsRect().width() - 2 * 2 - 1;
            for (const char* widest : {"-32767.00", "65535.00"})
                QVERIFY2(QFontMetrics(b->font()).horizontalAdvance(widest) <= room,
                         qPrintable(b->objectName() + " cuts " + widest));
        }
    }

    void showSendsTheChannelSetUpThenPolls_data() {
        QTest::addColumn<int>("channels");
        QTest::newRow("15 channels") << 15;
        QTest::newRow("1 channel") << 1;
    }
    void showSendsTheChannelSetUpThenPolls() {
        QFETCH(int, channels);
        useRows(0, channels);
        BlockDataForm->open();
        QCOMPARE(BlockDataForm->windowTitle(), QString("Receive"));
        QCOMPARE(BlockDataForm->DataTimer->Interval(), uint16_t(50));
        QVERIFY(BlockDataForm->DataTimer->Enabled());
        QTRY_VERIFY(firstPoll() >= 0);

        const auto f = frames();
        QCOMPARE(firstPoll(), channels + 1);
        QCOMPARE(FrameBytes(f[0]), SetChannelFrame(0, 0xF6B0));
        for (int k = 1; k <= channels; ++k)
            QCOMPARE(FrameBytes(f[size_t(k)]),
                     SetChannelFrame(k, ParameterCatalogue[k - 1].Address));

        for (int r = 1; r <= 15; ++r) {
            const bool shown = r <= channels;
            QCOMPARE(BlockDataForm->NameLabels[r - 1]->isVisibleTo(BlockDataForm), shown);
            QCOMPARE(BlockDataForm->ShortNameLabels[r - 1]->isVisibleTo(BlockDataForm), shown);
            QCOMPARE(BlockDataForm->UnitLabels[r - 1]->isVisibleTo(BlockDataForm), shown);
            QCOMPARE(box(r)->isVisibleTo(BlockDataForm), shown);
        }
        QCOMPARE(BlockDataForm->findChild<QLabel*>("Label1")->text(),
                 QString("Routine engine speed"));
        QCOMPARE(BlockDataForm->findChild<QLabel*>("Label35")->text(), QString("rpm_x"));
        QCOMPARE(BlockDataForm->findChild<QLabel*>("Label16")->text(), QString("1/min"));
        QCOMPARE(BlockDataForm->Label36->text(), QString("Operation time"));
        QCOMPARE(BlockDataForm->Label37->text(), QString("sec"));
        QCOMPARE(BlockDataForm->CloseBtn->text(), QString("Close"));
        if (channels == 15) {
            QCOMPARE(BlockDataForm->findChild<QLabel*>("Label20")->text(),
                     QString::fromUtf8("\u00B0C"));
            QCOMPARE(BlockDataForm->findChild<QLabel*>("Label57")->text(), QString("isc_i"));
        }
        BlockDataForm->reject();
    }

    void boxesShowTheBlockValuesOfEveryCatalogueRow() {
        sim_->SetWord(OperationTimeAddress, 12345);
        for (int first = 0; first < ParameterCount; first += 15) {
            const int count = std::min(15, ParameterCount - first);
            useRows(first, count);
            for (int k = 0; k < count; ++k)
                sim_->SetWord(uint16_t(ParameterCatalogue[first + k].Address), RawFor(first + k));
            BlockDataForm->open();
            for (int k = 0; k < count; ++k) {
                const TParameterDef& row = ParameterCatalogue[first + k];
                const QString expected =
                    FormatValue(ChannelValue(RawFor(first + k), row.IsSigned, row.Divisor));
                QTRY_COMPARE(box(k + 1)->text(), expected);
            }
            QCOMPARE(BlockDataForm->MaskEdit16->text(), FormatValue(61.72f));
            BlockDataForm->reject();
        }
        // A spot check of the sign rule through the whole path.
        useRows(4, 1); // engine coolant temperature, signed, divisor 1
        sim_->SetWord(0xF6BE, 0xFFF6);
        BlockDataForm->open();
        QTRY_COMPARE(box(1)->text(), FormatValue(-10.0f));
        BlockDataForm->reject();
    }

    // A poll's values are shown after its tick returns (so the period runs
    // from the end of the exchange), but always before the next tick starts,
    // at the periods the display keeps up with.
    void eachPollIsShownBeforeTheNextTick() {
        useRows(0, 1); // routine engine speed, unsigned, divisor 1
        ReceiveSettings.PeriodIndex = EveryPollShownPeriodIndex;
        const uint16_t address = uint16_t(ParameterCatalogue[0].Address);
        uint16_t raw = 1000;
        sim_->SetWord(address, raw);
        int ticks = 0;
        int checked = 0;
        int mismatches = 0;
        const TThreadedTimer::TNotifyEvent tick = BlockDataForm->DataTimer->OnTimer();
        BlockDataForm->DataTimer->SetOnTimer([&](TThreadedTimer* sender) {
            // The buffer still holds the previous tick's reply here.
            if (ticks++ > 0 && ResponseBuffer[StatusOffset] == StartByte) {
                const QString previous = FormatValue(float(LiveDataWord(ResponseBuffer, 1)));
                mismatches += box(1)->text() != previous;
                ++checked;
            }
            sim_->SetWord(address, ++raw); // every reply differs
            tick(sender);
        });
        BlockDataForm->open();
        QTRY_VERIFY(checked >= 5);
        BlockDataForm->reject();
        QCOMPARE(mismatches, 0);
    }

    // At the fastest period the block answers more often than the boxes are
    // set (at most 10 times a second), and what they end on is the newest
    // reply, never an older one.
    void fastPollsAreShownAtMost10TimesASecondEndingOnTheNewest() {
        useRows(0, 1);
        ReceiveSettings.PeriodIndex = 0; // 5 ms
        const uint16_t address = uint16_t(ParameterCatalogue[0].Address);
        uint16_t raw = 1000;
        int ticks = 0;
        const TThreadedTimer::TNotifyEvent tick = BlockDataForm->DataTimer->OnTimer();
        BlockDataForm->DataTimer->SetOnTimer([&](TThreadedTimer* sender) {
            sim_->SetWord(address, ++raw); // every reply differs
            ++ticks;
            tick(sender);
        });
        int shown = 0;
        connect(box(1), &QLineEdit::textChanged, this, [&shown] { ++shown; });
        QElapsedTimer clock;
        clock.start();
        BlockDataForm->open();
        QTRY_VERIFY_WITH_TIMEOUT(clock.elapsed() >= 1500, 5000);
        const double seconds = clock.elapsed() / 1000.0;
        const int polled = ticks;
        BlockDataForm->DataTimer->SetOnTimer(tick); // the values stand still
        QVERIFY2(shown <= 12 * seconds, qPrintable(QString("%1 shown").arg(shown)));
        // A machine too slow to poll faster than the display runs cannot
        // show the difference; normally about 60 polls a second run.
        if (polled > 15 * seconds)
            QVERIFY2(polled > shown,
                     qPrintable(QString("%1 polls, %2 shown").arg(polled).arg(shown)));
        QTRY_COMPARE(box(1)->text(), FormatValue(float(raw)));
        BlockDataForm->reject();
    }

    // The value boxes skip text shaping, which is cheaper; numbers must still
    // come out pixel for pixel as a shaped text in the same font.
    void valueBoxesDrawNumbersAsShapedText() {
        useRows(0, 1);
        BlockDataForm->open();
        BlockDataForm->DataTimer->SetEnabled(false);
        QLineEdit* value = box(1);
        QLineEdit shaped;
        shaped.setReadOnly(true);
        shaped.setFrame(false);
        QFont font = value->font();
        font.setStyleStrategy(QFont::PreferDefault);
        shaped.setFont(font);
        shaped.setAlignment(value->alignment());
        shaped.setPalette(value->palette());
        shaped.resize(value->size());
        const QString texts[] = {"0.00",    "-12.13",   "1234.56",   "7.50", "327.67",
                                 "4711,08", "65535.00", "-32767.00", "-0.01"};
        for (const QString& text : texts) {
            value->setText(text);
            shaped.setText(text);
            QCOMPARE(value->grab().toImage(), shaped.grab().toImage());
        }
        BlockDataForm->reject();
    }

    void silentBlockKeepsTheBoxesAndRecoveryResendsTheSetUp() {
        useRows(0, 2);
        sim_->SetWord(0xF6DC, 850);
        BlockDataForm->open();
        QTRY_COMPARE(box(1)->text(), FormatValue(850.0f));

        sim_->Inject(sim::FaultMode::SilentBlock, sim::FaultForGood);
        sim_->SetWord(0xF6DC, 900);
        QTRY_VERIFY(ComErrorShown);
        TCOMErrorForm* popUp = COMErrorForm;
        QCOMPARE(popUp->ErrorLabel->text(), QString("Data not coming from the electronic block."));
        const size_t failing = sim_->FrameCount();
        QTRY_VERIFY(sim_->FrameCount() >= failing + 2 * 10); // two more failed ticks
        QCOMPARE(COMErrorForm, popUp);                       // still the one pop-up
        QCOMPARE(box(1)->text(), FormatValue(850.0f));       // nothing stale shown as new

        const size_t before = sim_->FrameCount();
        sim_->ClearInjected();
        QTRY_VERIFY(!ComErrorShown);
        QTRY_COMPARE(box(1)->text(), FormatValue(900.0f));
        // The tick after the recovery binds the channels again before polling.
        QTRY_VERIFY(firstPoll(before) >= 0 && firstPoll(size_t(firstPoll(before)) + 1) >= 0);
        const int recovered = firstPoll(before);
        const auto f = frames();
        const int next = firstPoll(size_t(recovered) + 1);
        QCOMPARE(next, recovered + 4);
        QCOMPARE(FrameBytes(f[size_t(recovered + 1)]), SetChannelFrame(0, 0xF6B0));
        QCOMPARE(FrameBytes(f[size_t(recovered + 3)]),
                 SetChannelFrame(2, ParameterCatalogue[1].Address));
        QVERIFY(!BlockDataForm->Link.ChanResendFlag);
        BlockDataForm->reject();
    }

    void closingStopsPollingForGood_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("Esc on a value box") << 0;
        QTest::newRow("Esc on the close button") << 1;
        QTest::newRow("close button") << 2;
        QTest::newRow("window close box") << 3;
    }
    void closingStopsPollingForGood() {
        QFETCH(int, how);
        useRows(0, 3);
        BlockDataForm->open();
        QVERIFY(QTest::qWaitForWindowExposed(BlockDataForm));
        QTRY_VERIFY(firstPoll() >= 0);
        sim_->Inject(sim::FaultMode::DeadLine, sim::FaultForGood);
        QTRY_VERIFY(ComErrorShown);

        switch (how) {
        case 0:
            box(2)->setFocus();
            QTest::keyClick(box(2), Qt::Key_Escape);
            break;
        case 1:
            QTest::keyClick(BlockDataForm->CloseBtn, Qt::Key_Escape);
            break;
        case 2:
            BlockDataForm->CloseBtn->click();
            break;
        default:
            BlockDataForm->close();
            break;
        }
        QVERIFY(!BlockDataForm->isVisible());
        QVERIFY(!BlockDataForm->DataTimer->Enabled());
        QVERIFY(!ComErrorShown);
        QVERIFY(COMErrorForm == nullptr);

        const size_t after = sim_->FrameCount();
        QTest::qWait(300); // six periods
        QCOMPARE(sim_->FrameCount(), after);
    }
};

QTEST_MAIN(TestBlockDataForm)
#include "tst_blockdataform.moc"
