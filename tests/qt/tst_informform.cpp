// The information window against the simulated block over a pseudo-terminal.
#include "SimulatedBlock.h"
#include "app/MainForm.h"
#include "link/CPDrv.h"
#include "link/LinkState.h"
#include "screens/BlockDataForm.h"
#include "screens/COMErrorForm.h"
#include "screens/InformForm.h"
#include "settings/ChannelSlots.h"
#include "settings/ReceiveSettings.h"
#include "sim/BlockSimulator.h"
#include "tests/qt/WindowFixture.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

namespace {

// Waits that span failed exchanges (ten tries each, with the tests' input
// time-out) get room for a loaded machine.
constexpr int LongWaitMs = 20000;

// Whole request frames as the window must send them; tests compare logged frames against them byte
// for byte, and onFrame tells the two apart by their second byte.
const Bytes ReadWorkingTimesFrame = {0x09, 0x81, 0x00, 0x00, 0x00, 0x8A};
const Bytes ReadIdentificationFrame = {0x09, 0x80, 0x00, 0x00, 0x00, 0x89};

// What the simulator does to the line, decided on its own thread frame by
// frame so that a fault starts exactly where the test wants it.
enum class LinePlan {
    // The simulator answers as set, with no fault injected by the hook.
    Normal,
    DeadAfterNextIdentification, // the line goes dead for good after a good 0x80
    IdentificationFails,         // after every good 0x81, the ten tries of 0x80 go unanswered
};

// Places of the chart's widgets: the bars, the shadows (in the chart
// panel) and the bar time fields (in the window), in the order of the
// times they show: close to idle, partial loads, maximum loads, the rest.
const char* const BarNames[4] = {"Shape1", "Shape2", "Shape3", "Shape4"};
const char* const ShadowNames[4] = {"Shape9", "Shape10", "Shape11", "Shape12"};
const char* const FieldNames[4] = {"EngineTime1", "EngineTime2", "EngineTime3", "EngineTime4"};
// Indexed like BarNames: left edges of the bars inside Panel1. Each data row supplies the tops and
// heights, so only the horizontal places are fixed here.
const int BarLefts[4] = {55, 104, 154, 6};
const int BarWidths[4] = {40, 41, 41, 41};
// Each shadow sits three or four pixels right of its bar (58 against 55, 10 against 6). Test code
// expects it 4 above the bar's top, 41 wide and as tall as the bar.
const int ShadowLefts[4] = {58, 108, 158, 10};
const int FieldLefts[4] = {66, 116, 166, 18};
const int FieldWidths[4] = {47, 47, 45, 45};

} // namespace

// Qt Test runs init before and cleanup after each private slot. The simulator calls onFrame from
// its own thread, so the plan and the simulator pointer it reads are atomics shared with the test
// thread.
class TestInformForm : public QObject, public TWindowFixture {
    Q_OBJECT

    std::atomic<sim::BlockSimulator*> hookSim_{nullptr};
    // Set by a test at the moment a fault should begin. onFrame may reset it from the simulator's
    // thread.
    std::atomic<LinePlan> plan_{LinePlan::Normal};

    // Runs once per frame the simulator receives. It turns the current plan into an injected fault
    // at the exact frame where the plan says it starts.
    void onFrame(const sim::Frame& f) {
        sim::BlockSimulator* s = hookSim_.load();
        // Ignores frames before init stores the simulator and after cleanup clears it. Also
        // ignores frames already under a fault, so silent tries never re-arm or lengthen the fault
        // they belong to.
        if (!s || f.fault != sim::FaultMode::None)
            return;
        const uint8_t command = f.bytes[1];
        switch (plan_.load()) {
        case LinePlan::DeadAfterNextIdentification:
            if (command == 0x80) {
                // Back to Normal before injecting: otherwise the first good 0x80 after a later
                // ClearInjected would kill the line again.
                plan_ = LinePlan::Normal;
                s->Inject(sim::FaultMode::DeadLine, sim::FaultForGood);
            }
            break;
        case LinePlan::IdentificationFails:
            if (command == 0x81)
                s->Inject(sim::FaultMode::SilentBlock, 10);
            break;
        case LinePlan::Normal:
            break;
        }
    }

    // Sets what the simulator answers from its next exchange on; the window only shows it after a
    // poll reads it.
    void setBlock(uint16_t whole, uint16_t idle, uint16_t partial, uint16_t maximum,
                  uint16_t rackZero, sim::Identification ident) {
        sim_->SetWorkingTimes({whole, idle, partial, maximum});
        sim_->SetRackZero(rackZero);
        sim_->SetIdentification(ident);
    }

    // findChild searches all descendants by object name, so chart shapes inside Panel1 are found
    // as well as window-level edits.
    QLineEdit* edit(const char* name) const { return InformForm->findChild<QLineEdit*>(name); }
    QFrame* shape(const char* name) const { return InformForm->findChild<QFrame*>(name); }

    // Every text and chart place the window shows.
    QStringList shown() const {
        // A snapshot of every edit's text plus each bar, shadow and bar time field's geometry and
        // visibility. Comparing two snapshots shows whether a poll changed anything on screen.
        QStringList all;
        for (QLineEdit* e : InformForm->findChildren<QLineEdit*>())
            all << e->objectName() + "=" + e->text();
        for (int b = 0; b < 4; ++b)
            for (QWidget* w : {static_cast<QWidget*>(shape(BarNames[b])),
                               static_cast<QWidget*>(shape(ShadowNames[b])),
                               static_cast<QWidget*>(edit(FieldNames[b]))})
                all << QString("%1 %2,%3 %4x%5 %6")
                           .arg(w->objectName())
                           .arg(w->x())
                           .arg(w->y())
                           .arg(w->width())
                           .arg(w->height())
                           .arg(w->isVisibleTo(InformForm));
        return all;
    }

    std::vector<sim::Frame> framesFrom(size_t first) const {
        const auto all = sim_->Frames();
        // first is clamped to the log's size, so an index past the end yields an empty vector
        // rather than an out-of-range iterator.
        return std::vector<sim::Frame>(all.begin() + long(std::min(first, all.size())), all.end());
    }

    // Opens the window and waits for a whole poll (identification included).
    void openAndWaitForIdentification(const QString& applicationId) {
        InformForm->open();
        // CalEdit is empty until the identification, the second read of a tick, is answered. So
        // seeing the expected identifier means a whole poll has finished.
        QTRY_COMPARE(edit("CalEdit")->text(), applicationId);
    }

private slots:
    void init() {
        // The hook is installed before the block starts, but does nothing until hookSim_ is stored
        // after a successful start.
        sim::SimOptions options;
        options.engine = false;
        options.onFrame = [this](const sim::Frame& f) { onFrame(f); };
        // Resets a plan a failed earlier test may have left behind before any frame can reach
        // onFrame.
        plan_ = LinePlan::Normal;
        QVERIFY(startBlock(options));
        hookSim_ = sim_;
        makeWindows();
        QVERIFY(BlockDataForm->SetCommPort());
        // Frame counts and indices in the tests then start with the window's own traffic; the
        // first test expects zero frames right after open.
        sim_->ClearLog();
        InformForm = new TInformForm(*MainForm->Link);
    }

    void cleanup() {
        // The window goes before the program windows, and hookSim_ is cleared before endBlock, so
        // onFrame cannot reach a simulator being torn down.
        delete InformForm;
        InformForm = nullptr;
        DeleteProgramWindows();
        hookSim_ = nullptr;
        // Fails the test if any message box was raised during it.
        QVERIFY(line_->boxes.empty());
        endBlock();
    }

    // Centred on the screen's free area, as the other windows are.
    void isCentredOnTheScreen() {
        InformForm->open();
        QCOMPARE(InformForm->frameGeometry().center(),
                 QGuiApplication::primaryScreen()->availableGeometry().center());
    }

    void showingSendsNothingUntilTheFirstTick() {
        // Taken before open so the delay to the first frame can be measured.
        const auto opened = sim::BlockSimulator::Clock::now();
        InformForm->open();
        QCOMPARE(InformForm->windowTitle(), QString("Information"));
        QCOMPARE(InformForm->size(), QSize(471, 385));
        QCOMPARE(InformForm->InfoTimer->interval(), 300);
        QVERIFY(InformForm->InfoTimer->isActive());

        const char* const labels[][2] = {{"Label1", "High turnovers and small loads"},
                                         {"Label2", "Turnovers close to idle"},
                                         {"Label3", "The Mode of partial loads"},
                                         {"Label4", "The Mode of maximum loads"},
                                         {"Label5", "Whole working time"},
                                         {"Label7", "Engine working times"},
                                         {"Label8", "on modes"},
                                         {"Label9", "Program version"},
                                         {"Label10", "Calibrate version"},
                                         {"Label11", "Revision code"},
                                         {"Label12", "Application identifier"},
                                         {"Label13", "Rack zero position"}};
        for (const auto& l : labels)
            QCOMPARE(InformForm->findChild<QLabel*>(l[0])->text(), QString(l[1]));
        QCOMPARE(InformForm->OKInform->text(), QString("Close"));

        // Before any answer, every bar, shadow and bar time field is hidden; only the whole-time
        // field shows "0 ".
        for (int b = 0; b < 4; ++b) {
            QVERIFY(!shape(BarNames[b])->isVisibleTo(InformForm));
            QVERIFY(!shape(ShadowNames[b])->isVisibleTo(InformForm));
            QVERIFY(!edit(FieldNames[b])->isVisibleTo(InformForm));
        }
        const struct {
            const char* name;
            QColor fill;
        } colours[] = {{"Panel1", {240, 202, 166}}, {"Shape4", {255, 128, 128}},
                       {"Shape1", {255, 255, 0}},   {"Shape2", {0, 0, 255}},
                       {"Shape3", {255, 0, 0}},     {"Shape9", {64, 128, 128}},
                       {"Shape16", {64, 128, 128}}, {"Shape5", {255, 128, 128}}};
        for (const auto& c : colours)
            QCOMPARE(shape(c.name)->palette().color(QPalette::Window), c.fill);
        QCOMPARE(shape("Shape12")->palette().color(QPalette::WindowText), QColor(128, 128, 128));
        QCOMPARE(edit("EngineTime4")->palette().color(QPalette::Base), QColor(240, 202, 166));
        QVERIFY(edit("EngineTime0")->isVisibleTo(InformForm));
        QCOMPARE(edit("EngineTime0")->text(), QString("0 "));
        for (const char* name : {"DrawEdit", "VerEdit", "RevEdit", "CalEdit", "SrposEdit"})
            QCOMPARE(edit(name)->text(), QString());
        // Opening sends nothing: polling begins on the first 300 ms timer tick.
        QCOMPARE(sim_->FrameCount(), size_t(0));

        // The first tick reads the working times, then the identification.
        QTRY_VERIFY(sim_->FrameCount() >= 2);
        const auto f = sim_->Frames();
        QCOMPARE(FrameBytes(f[0]), ReadWorkingTimesFrame);
        QCOMPARE(FrameBytes(f[1]), ReadIdentificationFrame);
        // The first frame arrives at least 200 ms after open, so a send made on open itself would
        // fail this.
        QVERIFY(f[0].received - opened >= std::chrono::milliseconds(200));
        InformForm->reject();
    }

    // Times are sixteenths of an hour. In the first row 160/16 gives "10h 0m", and the rest,
    // 160−32−48−16 = 64, gives "4h 0m". Rack zero shows as the word divided by 16 and truncated:
    // 0x0123 = 291 gives 18, 0x0456 = 1110 gives 69.
    void chartAndFieldsShowTheBlock_data() {
        QTest::addColumn<QList<int>>("words"); // whole, idle, partial, maximum, rack zero
        QTest::addColumn<QList<int>>("ident");
        QTest::addColumn<QList<int>>("tops"); // Shape1 to Shape4
        QTest::addColumn<QList<int>>("heights");
        QTest::addColumn<QList<int>>("fieldTops"); // EngineTime1 to EngineTime4
        QTest::addColumn<QStringList>("times");    // EngineTime0 to EngineTime4
        QTest::addColumn<QStringList>("numbers");  // Draw, Ver, Rev, Cal, Srpos

        // The rest (64) is the largest and is drawn 200 high; idle 32 gets 100, partial 48 gets
        // 150, maximum 16 gets 50. Each top is 230 minus the height, and each field stands 100
        // below its bar's top.
        QTest::newRow("160 32 48 16, rack zero 0x0123")
            << QList<int>{160, 32, 48, 16, 0x0123} << QList<int>{0x0102, 0, 0xFFFF, 7}
            << QList<int>{130, 80, 180, 30} << QList<int>{100, 150, 50, 200}
            << QList<int>{230, 180, 280, 130}
            << QStringList{"10h 0m", "2h 0m", "3h 0m", "1h 0m", "4h 0m"}
            << QStringList{"258", "0", "65535", "7", "18"};
        // All-zero times give zero-height bars at 230, yet the bars, shadows and fields are still
        // checked as visible.
        QTest::newRow("all zero, rack zero 0x000F")
            << QList<int>{0, 0, 0, 0, 0x000F} << QList<int>{1, 2, 3, 4}
            << QList<int>{230, 230, 230, 230} << QList<int>{0, 0, 0, 0}
            << QList<int>{330, 330, 330, 330}
            << QStringList{"0h 0m", "0h 0m", "0h 0m", "0h 0m", "0h 0m"}
            << QStringList{"1", "2", "3", "4", "0"};
        QTest::newRow("largest 31/16 h in the rest")
            << QList<int>{31, 0, 0, 0, 0} << QList<int>{0, 0, 0, 0} << QList<int>{230, 230, 230, 29}
            << QList<int>{0, 0, 0, 201} << QList<int>{330, 330, 330, 129}
            << QStringList{"1h 56m", "0h 0m", "0h 0m", "0h 0m", "1h 56m"}
            << QStringList{"0", "0", "0", "0", "0"};
    }
    void chartAndFieldsShowTheBlock() {
        QFETCH(QList<int>, words);
        QFETCH(QList<int>, ident);
        QFETCH(QList<int>, tops);
        QFETCH(QList<int>, heights);
        QFETCH(QList<int>, fieldTops);
        QFETCH(QStringList, times);
        QFETCH(QStringList, numbers);
        setBlock(uint16_t(words[0]), uint16_t(words[1]), uint16_t(words[2]), uint16_t(words[3]),
                 uint16_t(words[4]),
                 {uint16_t(ident[0]), uint16_t(ident[1]), uint16_t(ident[2]), uint16_t(ident[3])});
        // numbers[3] is the calibrate version, which is what CalEdit shows.
        openAndWaitForIdentification(numbers[3]);

        for (int b = 0; b < 4; ++b) {
            QFrame* bar = shape(BarNames[b]);
            QFrame* shadow = shape(ShadowNames[b]);
            QLineEdit* field = edit(FieldNames[b]);
            // Bars and shadows live in Panel1's coordinates; the time fields are direct children
            // of the window.
            QCOMPARE(bar->parentWidget()->objectName(), QString("Panel1"));
            QCOMPARE(bar->geometry(), QRect(BarLefts[b], tops[b], BarWidths[b], heights[b]));
            QCOMPARE(shadow->geometry(), QRect(ShadowLefts[b], tops[b] - 4, 41, heights[b]));
            QCOMPARE(field->parentWidget(), static_cast<QWidget*>(InformForm));
            QCOMPARE(field->geometry(), QRect(FieldLefts[b], fieldTops[b], FieldWidths[b], 17));
            QVERIFY(bar->isVisibleTo(InformForm));
            QVERIFY(shadow->isVisibleTo(InformForm));
            QVERIFY(field->isVisibleTo(InformForm));
        }
        for (int k = 0; k < 5; ++k)
            QCOMPARE(edit(qPrintable(QString("EngineTime%1").arg(k)))->text(), times[k]);
        const char* const numberEdits[] = {"DrawEdit", "VerEdit", "RevEdit", "CalEdit",
                                           "SrposEdit"};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(edit(numberEdits[i])->text(), numbers[i]);
        InformForm->reject();
    }

    void failedWorkingTimesChangeNothingAndSkipTheIdentification() {
        setBlock(160, 32, 48, 16, 0x0123, {0x0102, 0, 0xFFFF, 7});
        openAndWaitForIdentification("7");
        const QStringList before = shown();

        // From the next tick on, nothing comes back at all.
        plan_ = LinePlan::DeadAfterNextIdentification;
        // The pop-up only appears after a whole tick's ten tries of the working-times read have
        // gone unanswered.
        QTRY_VERIFY_WITH_TIMEOUT(ComErrorShown, LongWaitMs);
        // New values while the line is dead: any field that followed them would show the failed
        // ticks changed the display.
        setBlock(320, 64, 96, 32, 0x0456, {1, 1, 1, 1});
        const size_t failing = sim_->FrameCount();
        // Two more failed ticks.
        QTRY_VERIFY_WITH_TIMEOUT(sim_->FrameCount() >= failing + 2 * 10, LongWaitMs);
        QCOMPARE(shown(), before);

        size_t dead = 0;
        for (const sim::Frame& f : sim_->Frames()) {
            if (f.fault != sim::FaultMode::DeadLine)
                continue;
            ++dead;
            // Every dead frame is a working-times read: a tick whose working times fail never goes
            // on to the identification.
            QCOMPARE(FrameBytes(f), ReadWorkingTimesFrame);
        }
        // At least three failed ticks' worth: the one that raised the pop-up and the two waited
        // for.
        QVERIFY(dead >= 3 * 10);

        // The block answers again: the pop-up goes and everything follows.
        sim_->ClearInjected();
        QTRY_VERIFY_WITH_TIMEOUT(!ComErrorShown, LongWaitMs);
        // After ClearInjected, the new identifier arrives. 320/16 gives 20 h, 0x0456 gives 69, and
        // the rest, 320−64−96−32 = 128, is the largest bar, 200 high with its top at 30.
        QTRY_COMPARE(edit("CalEdit")->text(), QString("1"));
        QCOMPARE(edit("EngineTime0")->text(), QString("20h 0m"));
        QCOMPARE(edit("SrposEdit")->text(), QString("69"));
        QCOMPARE(shape("Shape4")->geometry(), QRect(6, 30, 41, 200));
        InformForm->reject();
    }

    void failedIdentificationKeepsTheFourFields() {
        setBlock(160, 32, 48, 16, 0x0123, {0x0102, 0, 0xFFFF, 7});
        openAndWaitForIdentification("7");

        // Every read identification goes unanswered from now on; the
        // working times still come.
        plan_ = LinePlan::IdentificationFails;
        // Counts identification reads left unanswered by the injected silence, from log index
        // `from` on.
        auto failedIdentifications = [this](size_t from) {
            size_t n = 0;
            for (const sim::Frame& f : framesFrom(from))
                n += FrameBytes(f) == ReadIdentificationFrame &&
                     f.fault == sim::FaultMode::SilentBlock;
            return n;
        };
        QTRY_VERIFY_WITH_TIMEOUT(failedIdentifications(0) >= 1, LongWaitMs);
        setBlock(320, 64, 96, 32, 0x0456, {1, 1, 1, 1});
        const size_t changed = sim_->FrameCount();
        // Working times still arrive while every identification fails, so the new whole time
        // shows.
        QTRY_COMPARE_WITH_TIMEOUT(edit("EngineTime0")->text(), QString("20h 0m"), LongWaitMs);
        // Two failed identifications of ten tries each since the values changed.
        QTRY_VERIFY_WITH_TIMEOUT(failedIdentifications(changed) >= 2 * 10, LongWaitMs);

        // The rest field (128/16 h) and rack zero take the new values. The four identification
        // fields below keep the old answer.
        QCOMPARE(edit("EngineTime4")->text(), QString("8h 0m"));
        QCOMPARE(edit("SrposEdit")->text(), QString("69"));
        QCOMPARE(edit("DrawEdit")->text(), QString("258"));
        QCOMPARE(edit("VerEdit")->text(), QString("0"));
        QCOMPARE(edit("RevEdit")->text(), QString("65535"));
        QCOMPARE(edit("CalEdit")->text(), QString("7"));
        // Stops the hook injecting before the window closes.
        plan_ = LinePlan::Normal;
        InformForm->reject();
    }

    void closingStopsPollingAndRemovesThePopUp_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("Esc on an edit") << 0;
        QTest::newRow("Shift+Esc on the close button") << 1;
        QTest::newRow("close button") << 2;
        QTest::newRow("window close box") << 3;
    }
    // Each way of closing must also remove the link's pop-up raised by the dead line.
    void closingStopsPollingAndRemovesThePopUp() {
        QFETCH(int, how);
        InformForm->open();
        QVERIFY(QTest::qWaitForWindowExposed(InformForm));
        plan_ = LinePlan::DeadAfterNextIdentification;
        QTRY_VERIFY_WITH_TIMEOUT(ComErrorShown, LongWaitMs);
        QVERIFY(COMErrorForm != nullptr);

        switch (how) {
        case 0:
            edit("DrawEdit")->setFocus();
            QTest::keyClick(edit("DrawEdit"), Qt::Key_Escape);
            break;
        case 1:
            // Esc with Shift on the close button must still close the window.
            QTest::keyClick(InformForm->OKInform, Qt::Key_Escape, Qt::ShiftModifier);
            break;
        case 2:
            InformForm->OKInform->click();
            break;
        default:
            InformForm->close();
            break;
        }
        QVERIFY(!InformForm->isVisible());
        QVERIFY(!InformForm->InfoTimer->isActive());
        QVERIFY(!ComErrorShown);
        QVERIFY(COMErrorForm == nullptr);

        const size_t after = sim_->FrameCount();
        // A thousand milliseconds is more than three 300 ms ticks; any poll still running would
        // add frames.
        QTest::qWait(1000); // more than three periods
        QCOMPARE(sim_->FrameCount(), after);
    }
};

// The class is declared in this source with Q_OBJECT, so the included moc output supplies its
// meta-object for the test slots.
QTEST_MAIN(TestInformForm)
#include "tst_informform.moc"
