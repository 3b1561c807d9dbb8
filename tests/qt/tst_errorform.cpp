// The errors window against the simulated block over a pseudo-terminal.
#include "SimulatedBlock.h"
#include "app/MainForm.h"
#include "link/CPDrv.h"
#include "link/LinkState.h"
#include "screens/BlockDataForm.h"
#include "screens/COMErrorForm.h"
#include "screens/ErrorForm.h"
#include "settings/ReceiveSettings.h"
#include "sim/BlockSimulator.h"
#include "tests/qt/WindowFixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using Faults = QList<int>;

// The frames each action must put on the line, compared byte for byte with what the simulated
// block logged.
const Bytes ReadFrame = {0x09, 0x83, 0x00, 0x00, 0x00, 0x8C};
const Bytes ClearAllFrame = {0x09, 0x83, 0x01, 0xFF, 0x00, 0x8C};
const Bytes Clear3Frame = {0x09, 0x83, 0x01, 0x03, 0x00, 0x90};
const Bytes Clear20Frame = {0x09, 0x83, 0x01, 0x14, 0x00, 0xA1};

// The gap the clear test expects between two clear frames, less the simulator's receipt lag.
constexpr int LongWaitMs = 30;
// One refresh period of InfoTimer; MoreThanATickMs waits past it, so a running timer would have
// sent a reading by then.
constexpr int TickMs = 1000;
constexpr int MoreThanATickMs = 1300;

// The centre of the row's rectangle lies on its text, so a click there selects the row without
// touching its check box.
QPoint TextOf(QListWidget* list, int row) {
    return list->visualItemRect(list->item(row)).center();
}

// Builds the same style option the view paints with and asks the current style where the check
// indicator goes, so the click lands on the box whatever style runs the test.
QPoint CheckBoxOf(QListWidget* list, int row) {
    QListWidgetItem* item = list->item(row);
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.rect = list->visualItemRect(item);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.checkState = item->checkState();
    option.text = item->text();
    return list->style()
        ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list)
        .center();
}

} // namespace

class TestErrorForm : public QObject, public TWindowFixture {
    Q_OBJECT

    void storeFaults(const Faults& faults) {
        // Clearing first makes the block hold exactly the listed faults, not these added to a
        // previous row's.
        sim_->ClearFaults();
        for (int i : faults)
            sim_->SetFault(i, true);
    }

    // Opens the window as the main window would, but without blocking.
    TErrorForm* openForm() {
        // Assigning the global ErrorForm lets cleanup delete it, and open() returns at once where
        // exec() would block the test.
        ErrorForm = new TErrorForm(*MainForm->Link);
        ErrorForm->open();
        return ErrorForm;
    }

    QStringList rowTexts() const {
        QStringList texts;
        for (int r = 0; r < ErrorForm->ErrorList->count(); ++r)
            texts << ErrorForm->ErrorList->item(r)->text();
        return texts;
    }

    bool ticked(int row) const {
        return ErrorForm->ErrorList->item(row)->checkState() == Qt::Checked;
    }

private slots:
    // The engine is off so the block's words stay fixed, and the log is cleared last so frame 0 is
    // the first frame the window sends.
    void init() {
        sim::SimOptions options;
        options.engine = false;
        QVERIFY(startBlock(options));
        makeWindows();
        QVERIFY(BlockDataForm->SetCommPort());
        sim_->ClearFaults();
        sim_->ClearLog();
    }

    void cleanup() {
        // The window was built on MainForm's link, so it is deleted before the program windows go.
        delete ErrorForm;
        ErrorForm = nullptr;
        DeleteProgramWindows();
        // An empty box list means no message box came up during the test.
        QVERIFY(line_->boxes.empty());
        endBlock();
    }

    void showSetsTheTextsAndReadsOnce() {
        TErrorForm* w = openForm();
        QCOMPARE(w->size(), QSize(602, 233));
        QCOMPARE(w->windowTitle(), QString("Errors"));
        QCOMPARE(w->Label1->text(), QString("The probable reason of malfunction"));
        QCOMPARE(w->ReloadBtn->text(), QString("      Update information     "));
        QCOMPARE(w->ClrBtn->text(), QString("   Set zero selected errors  "));
        QCOMPARE(w->ClrAllBtn->text(), QString("      Set zero all errors    "));
        QCOMPARE(w->CloseBtn->text(), QString("Close"));
        QCOMPARE(w->InfoTimer->interval(), TickMs);
        QVERIFY(w->InfoTimer->isActive());
        // Opening sends exactly one frame, the reading; the next reading waits for the first
        // InfoTimer tick.
        QCOMPARE(sim_->FrameCount(), size_t(1));
        QCOMPARE(FrameBytes(frames()[0]), ReadFrame);
    }

    // The rows of a reading, and the reason a click on each row shows.
    void rowsFollowTheFaultIndexes_data() {
        QTest::addColumn<Faults>("faults");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("reasons");
        QTest::newRow("none") << Faults{} << QStringList{} << QStringList{};
        QTest::newRow("index 0") << Faults{0}
                                 << QStringList{"21   LoEct (ECT sensor, value too low)"}
                                 << QStringList{"Sensor B16 short circuit, plug, C-60114, A5-9"};
        QTest::newRow("index 14, empty texts")
            << Faults{14} << QStringList{"0   "} << QStringList{""};
        QTest::newRow("index 127")
            << Faults{127}
            << QStringList{"0   UgMn_s (Decrease of timig injection, overload current)"}
            << QStringList{""};
        // The block holds 20 before 3, yet the rows come in fault-index order: fault 3 gives row 0
        // with reason B12-1, and fault 20 gives row 1 with reason B13-5.
        QTest::newRow("indexes 20 and 3")
            << Faults{20, 3}
            << QStringList{"13   LoMap (MAP sensor, value too low)",
                           "24   HiPed1 (Pedal#1 value too high )"}
            << QStringList{"Sensor B12-1 short circuit, C-60110, A5-28",
                           "Sensor B13-5 short circuit"};
        // The expected name carries a Cyrillic letter, so the block's name must be decoded from
        // Windows-1251 to match.
        QTest::newRow("index 26, Windows-1251 name")
            << Faults{26}
            << QStringList{QString::fromUtf8("187   HiFMS\u0441 (FMS current too high)")}
            << QStringList{"Actuator coil Y20, C-15012, 31409 short circuit"};
    }
    void rowsFollowTheFaultIndexes() {
        QFETCH(Faults, faults);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, reasons);
        storeFaults(faults);
        TErrorForm* w = openForm();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(rowTexts(), texts);
        // ErrorCount equals the number of rows, 0 for the empty reading.
        QCOMPARE(w->ErrorCount, int32_t(texts.size()));
        QCOMPARE(w->ErrorReasonEd->text(), QString());
        for (int r = 0; r < texts.size(); ++r) {
            QTest::mouseClick(w->ErrorList->viewport(), Qt::LeftButton, {},
                              TextOf(w->ErrorList, r));
            QCOMPARE(w->ErrorReasonEd->text(), reasons[r]);
            QVERIFY(!ticked(r)); // a click on the text selects, it does not tick
        }
    }

    void clickHoldsTheListUntilAClear() {
        storeFaults({0});
        TErrorForm* w = openForm();
        QVERIFY(QTest::qWaitForWindowExposed(w));

        // Refreshing: the list follows the block.
        sim_->SetFault(3, true);
        // This only passes while InfoTimer still reads, because fault 3 reaches the list on a
        // tick.
        QTRY_COMPARE(w->ErrorCount, int32_t(2));

        // Held: no reading until a button is pressed.
        QTest::mouseClick(w->ErrorList->viewport(), Qt::LeftButton, {}, TextOf(w->ErrorList, 1));
        QCOMPARE(w->ErrorReasonEd->text(), QString("Sensor B12-1 short circuit, C-60110, A5-28"));
        // A click on a row stops InfoTimer, so the list and its selection stay put.
        QVERIFY(!w->InfoTimer->isActive());
        sim_->SetFault(20, true);
        const size_t held = sim_->FrameCount();
        // Fault 20 is now stored, but after more than a tick no frame has gone out and the list
        // still has 2 rows.
        QTest::qWait(MoreThanATickMs);
        QCOMPARE(sim_->FrameCount(), held);
        QCOMPARE(w->ErrorCount, int32_t(2));

        // "Update information" reads once and stays held.
        w->ReloadBtn->click();
        // The button sends one reading, which picks up fault 20 for 3 rows, clears the reason box
        // and leaves the timer stopped.
        QCOMPARE(sim_->FrameCount(), held + 1);
        QCOMPARE(w->ErrorCount, int32_t(3));
        QCOMPARE(w->ErrorReasonEd->text(), QString());
        QVERIFY(!w->InfoTimer->isActive());

        // A click on the reason box with no row selected: held, box empty.
        QTest::mouseClick(w->ErrorReasonEd, Qt::LeftButton);
        QCOMPARE(w->ErrorReasonEd->text(), QString());
        QVERIFY(!w->InfoTimer->isActive());
    }

    // Rows 0 and 1 of faults 3, 20 and 32 ticked, by mouse or by keyboard.
    void clearSelectedSendsTheTickedInListOrder_data() {
        QTest::addColumn<bool>("keyboard");
        QTest::newRow("mouse") << false;
        QTest::newRow("keyboard") << true;
    }
    void clearSelectedSendsTheTickedInListOrder() {
        QFETCH(bool, keyboard);
        storeFaults({3, 20, 32});
        TErrorForm* w = openForm();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QListWidget* list = w->ErrorList;
        QCOMPARE(w->ErrorCount, int32_t(3));

        if (keyboard) {
            // Home makes row 0 current, Space toggles its check box, and Down then Space ticks row
            // 1.
            QTest::keyClick(list, Qt::Key_Home);
            QCOMPARE(list->currentRow(), 0);
            QTest::keyClick(list, Qt::Key_Space);
            QTest::keyClick(list, Qt::Key_Down);
            QTest::keyClick(list, Qt::Key_Space);
        } else {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CheckBoxOf(list, 0));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CheckBoxOf(list, 1));
        }
        QVERIFY(ticked(0) && ticked(1) && !ticked(2));
        // The reason box shows row 1's reason (fault 20) because the last tick left row 1
        // selected.
        QCOMPARE(w->ErrorReasonEd->text(), QString("Sensor B13-5 short circuit"));

        // Ticking holds the list, so the ticks outlive a refresh period.
        QVERIFY(!w->InfoTimer->isActive());
        QTest::qWait(MoreThanATickMs);
        QVERIFY(ticked(0) && ticked(1));

        const size_t before = sim_->FrameCount();
        if (keyboard)
            QTest::keyClick(w->ClrBtn, Qt::Key_Return);
        else
            w->ClrBtn->click();

        const auto f = frames();
        // Each ticked row gets its own clear frame in list order, fault 3 before fault 20, and no
        // reading follows at once.
        QCOMPARE(f.size(), before + 2);
        QCOMPARE(FrameBytes(f[before]), Clear3Frame);
        QCOMPARE(FrameBytes(f[before + 1]), Clear20Frame);
        // The long wait lies between sending the first and reading its reply
        // (the short one would bring the second within a few milliseconds).
        QVERIFY(f[before + 1].received - f[before].received >=
                std::chrono::milliseconds(LongWaitMs - ReceiptLagMs));

        // The cleared rows are dropped at once, leaving fault 32's row; ErrorBits is indexed by
        // fault number, and the timer runs again.
        QCOMPARE(rowTexts(), QStringList{"54   BadSta (No signal from starter)"});
        QCOMPARE(w->ErrorCount, int32_t(1));
        QCOMPARE(w->ErrorReasons[0], std::string("Connection from starter to the ECU broken"));
        QVERIFY(!w->ErrorBits[3] && !w->ErrorBits[20] && w->ErrorBits[32]);
        QCOMPARE(w->ErrorReasonEd->text(), QString());
        QVERIFY(w->InfoTimer->isActive());

        // The block forgot them; the next reading says so.
        QCOMPARE(sim_->StoredFaults(), std::vector<int>{32});
        // The next tick's reading shows the same single row, which confirms the block forgot
        // faults 3 and 20.
        QTRY_COMPARE(sim_->FrameCount(), before + 3);
        QCOMPARE(FrameBytes(frames()[before + 2]), ReadFrame);
        QCOMPARE(rowTexts(), QStringList{"54   BadSta (No signal from starter)"});
    }

    void clearAllEmptiesTheListAtOnce() {
        storeFaults({0, 3, 20});
        TErrorForm* w = openForm();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTest::mouseClick(w->ErrorList->viewport(), Qt::LeftButton, {}, TextOf(w->ErrorList, 0));
        QVERIFY(!w->InfoTimer->isActive());

        const size_t before = sim_->FrameCount();
        w->ClrAllBtn->click();
        QCOMPARE(sim_->FrameCount(), before + 1);
        // Clear all is one frame; the list, the count and the reason box empty at once, and the
        // timer restarts.
        QCOMPARE(FrameBytes(frames()[before]), ClearAllFrame);
        QCOMPARE(w->ErrorList->count(), 0);
        QCOMPARE(w->ErrorCount, int32_t(0));
        QCOMPARE(w->ErrorReasonEd->text(), QString());
        QVERIFY(w->InfoTimer->isActive());
        QVERIFY(sim_->StoredFaults().empty());
    }

    // Three states with no row ticked: rows shown but only selected, the list emptied by clear
    // all, and the list emptied by a failed reading.
    void clearSelectedWithNothingTickedSendsNothing_data() {
        QTest::addColumn<int>("before");
        QTest::newRow("rows, none ticked") << 0;
        QTest::newRow("after set zero all errors") << 1;
        QTest::newRow("after a failed reading") << 2;
    }
    void clearSelectedWithNothingTickedSendsNothing() {
        QFETCH(int, before);
        storeFaults({0, 3});
        TErrorForm* w = openForm();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        switch (before) {
        case 0:
            QTest::mouseClick(w->ErrorList->viewport(), Qt::LeftButton, {},
                              TextOf(w->ErrorList, 1));
            QVERIFY(!w->ErrorReasonEd->text().isEmpty());
            break;
        case 1:
            w->ClrAllBtn->click();
            break;
        default:
            // The block stays silent for the next 10 frames, so the reading the button sends fails
            // and leaves no rows.
            sim_->Inject(sim::FaultMode::SilentBlock, 10);
            w->ReloadBtn->click();
            QCOMPARE(w->ErrorCount, int32_t(0));
            break;
        }
        const int rows = w->ErrorCount;

        const size_t sent = sim_->FrameCount();
        w->ClrBtn->click();
        // With nothing ticked no frame goes out, the row count stays as it was, and the window
        // goes back to refreshing.
        QCOMPARE(sim_->FrameCount(), sent);
        QCOMPARE(w->ErrorCount, int32_t(rows));
        QCOMPARE(w->ErrorReasonEd->text(), QString());
        QVERIFY(w->InfoTimer->isActive());
    }

    void silentBlockLeavesTheListEmptyWithOnePopUp() {
        int shows = 0;
        auto show = LinkHooks().ShowPopUp;
        // The wrapper counts each request for the pop-up and still calls the original, so the
        // pop-up really appears.
        LinkHooks().ShowPopUp = [&shows, show] {
            ++shows;
            show();
        };
        storeFaults({0});
        sim_->Inject(sim::FaultMode::SilentBlock, sim::FaultForGood);
        TErrorForm* w = openForm();
        QCOMPARE(w->ErrorCount, int32_t(0));
        QCOMPARE(w->ErrorList->count(), 0);
        QVERIFY(ComErrorShown);
        QCOMPARE(COMErrorForm->ErrorLabel->text(),
                 QString("Data not coming from the electronic block."));

        // Two more failed readings, from the timer: still the one pop-up.
        QTRY_VERIFY(sim_->FrameCount() >= 3 * 10);
        QCOMPARE(shows, 1);
        QCOMPARE(w->ErrorList->count(), 0);
        QVERIFY(w->InfoTimer->isActive());

        // The block answers again: the pop-up goes, the faults come.
        sim_->ClearInjected();
        // The next good reading brings the fault in and removes the pop-up.
        QTRY_COMPARE(w->ErrorCount, int32_t(1));
        QVERIFY(!ComErrorShown);
        QVERIFY(COMErrorForm == nullptr);
    }

    void escOrCloseClosesAndRemovesThePopUp_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("Esc on the list") << "ErrorList";
        QTest::newRow("Esc on the reason box") << "ErrorReasonEd";
        QTest::newRow("Esc on a button") << "ClrAllBtn";
        QTest::newRow("close button") << "CloseBtn";
        // An empty name makes the test close the window directly instead of sending a key.
        QTest::newRow("window close box") << "";
    }
    void escOrCloseClosesAndRemovesThePopUp() {
        QFETCH(QString, where);
        // The line stays dead, so the pop-up is up when the window closes, and closing must take
        // it away.
        sim_->Inject(sim::FaultMode::DeadLine, sim::FaultForGood);
        TErrorForm* w = openForm();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(ComErrorShown);

        if (where == "CloseBtn")
            w->CloseBtn->click();
        else if (where.isEmpty())
            w->close();
        else
            QTest::keyClick(w->findChild<QWidget*>(where), Qt::Key_Escape);

        // However it closes, the window hides, stops its refresh timer and removes the pop-up.
        QVERIFY(!w->isVisible());
        QVERIFY(!w->InfoTimer->isActive());
        QVERIFY(!ComErrorShown);
        QVERIFY(COMErrorForm == nullptr);
    }
};

QTEST_MAIN(TestErrorForm)
#include "tst_errorform.moc"
