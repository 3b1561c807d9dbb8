// The adapter pulled and plugged back, as the technician meets it: while a
// window talks to the block, and while the main window stands idle.
#include "SimulatedBlock.h"
#include "app/MainForm.h"
#include "link/CPDrv.h"
#include "link/LinkState.h"
#include "screens/BlockDataForm.h"
#include "screens/COMErrorForm.h"
#include "screens/ErrorBox.h"
#include "settings/ChannelSlots.h"
#include "settings/ReceiveSettings.h"
#include "sim/BlockSimulator.h"
#include "tests/qt/WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

const char* const SendFailure = "Fails to transfer the data to the electronic block.";
const std::vector<std::string> SendFailureBox = {std::string("Communication error: ") +
                                                 SendFailure};

constexpr int LookForWindowMs = 10;
constexpr int LookForWindowTimes = 500;
constexpr int BackWithinMs = 10000; // a lost port is looked for every half second
constexpr int EscLimitMs = 1000;

// Runs `step` once the window of that name is up as the modal window, then
// closes it with Esc if the step left it open.
void InWindow(const QString& name, std::function<void(QDialog*)> step,
              int looks = LookForWindowTimes) {
    QTimer::singleShot(LookForWindowMs, [name, step, looks] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!modal || modal->objectName() != name) {
            if (looks > 0)
                InWindow(name, step, looks - 1);
            return;
        }
        step(modal);
        if (modal->isVisible())
            QTest::keyClick(modal, Qt::Key_Escape);
    });
}

} // namespace

class TestPortLoss : public QObject, public TWindowFixture {
    Q_OBJECT

    int realBoxes_ = 0;
    QTimer* okPresser_ = nullptr;

    sim::SimOptions options() const {
        sim::SimOptions o;
        o.paced = false;
        o.engine = false;
        return o;
    }

    void pull() {
        sim_->HangUp();
        QTRY_VERIFY(sim_->LineClosed());
    }

    void plugBack() {
        sim_->Stop();
        QVERIFY(sim_->Start(line_->dir.path(), 1, options()));
    }

    // The block got a frame with command `first` and later one with `then`.
    bool CommandsAre(uint8_t first, uint8_t then) const {
        bool seenFirst = false;
        for (const sim::Frame& f : sim_->Frames()) {
            seenFirst = seenFirst || f.bytes[1] == first;
            if (seenFirst && f.bytes[1] == then)
                return true;
        }
        return false;
    }

    void pressKey(Qt::Key key) {
        MainForm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(MainForm));
        QTest::keyClick(MainForm, key);
    }

private slots:
    void init() {
        QVERIFY(startBlock(options()));
        makeWindows();
        ReceiveSettings.PeriodIndex = FastPeriodIndex;
        ReceiveSettings.ChannelCount = 2;
        MainForm->MakeMassiv();

        // The real message box, as the program shows it, recorded too; OK is
        // pressed on every box that comes up.
        realBoxes_ = 0;
        LinkHooks().ErrorBoxWithDetails = [this](const char* text, const char* caption,
                                                 const char* details) {
            line_->boxes.push_back(std::string(caption) + ": " + text);
            ++realBoxes_;
            ShowErrorMessageWithDetails(text, caption, details);
        };
        LinkHooks().ErrorBox = [](const char* text, const char* caption) {
            LinkHooks().ErrorBoxWithDetails(text, caption, "");
        };
        okPresser_ = new QTimer;
        okPresser_->setInterval(20);
        connect(okPresser_, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->accept();
        });
        okPresser_->start();

        MainForm->show();
        QVERIFY(QTest::qWaitForWindowActive(MainForm));
        QTRY_VERIFY(MainForm->CommPort->Connected());
        sim_->ClearLog();
    }

    void cleanup() {
        delete okPresser_;
        okPresser_ = nullptr;
        endBlock();
    }

    // Pulled and plugged back (a new device under the same link) while each
    // window that talks to the block is open: one box, then the pop-up says
    // the data cannot be sent while the window keeps trying; once the
    // adapter is back the pop-up goes and the window shows the block again.
    void pulledAndPluggedBackWhileAWindowTalks_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("window");
        QTest::newRow("F2 live data") << int(Qt::Key_F2) << "BlockDataForm";
        QTest::newRow("F3 information") << int(Qt::Key_F3) << "InformForm";
        QTest::newRow("F4 errors") << int(Qt::Key_F4) << "ErrorForm";
    }

    void pulledAndPluggedBackWhileAWindowTalks() {
        QFETCH(int, key);
        QFETCH(QString, window);
        bool healed = false;
        InWindow(window, [&](QDialog* shown) {
            QTRY_VERIFY(sim_->FrameCount() >= 3);
            pull();
            QTRY_COMPARE(line_->boxes, SendFailureBox);
            QTRY_VERIFY(ComErrorShown);
            QVERIFY(COMErrorForm);
            QCOMPARE(COMErrorForm->ErrorLabel->text(), QString(SendFailure));
            QVERIFY(MainForm->BlockDataButton->isEnabled());
            QVERIFY(MainForm->ErrorButton->isEnabled());

            plugBack();
            QTRY_VERIFY_WITH_TIMEOUT(!ComErrorShown, BackWithinMs);
            if (key == Qt::Key_F2) {
                // The set-up goes out again before the polls go on.
                QTRY_VERIFY_WITH_TIMEOUT(CommandsAre(0x85, 0x84), BackWithinMs);
            } else if (key == Qt::Key_F4) {
                auto* list = shown->findChild<QListWidget*>("ErrorList");
                QTRY_COMPARE_WITH_TIMEOUT(list->count(), 3, BackWithinMs); // faults 0, 3, 20
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(CommandsAre(0x81, 0x80), BackWithinMs);
            }
            QCOMPARE(realBoxes_, 1);
            healed = true;
        });
        pressKey(Qt::Key(key));
        QVERIFY(healed);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(!ComErrorShown);
        QVERIFY(MainForm->CommPort->Connected());
        QCOMPARE(line_->boxes, SendFailureBox); // nothing more
    }

    void pulledWhilePollingAndNeverBackStillClosesAtOnce() {
        bool closedByEsc = false;
        InWindow("BlockDataForm", [&](QDialog* window) {
            QTRY_VERIFY(sim_->FrameCount() >= 5);
            pull();
            QTRY_COMPARE(line_->boxes, SendFailureBox);
            QVERIFY2(!MainForm->CommPort->Connected(), "the device is let go");
            QTRY_VERIFY(ComErrorShown);
            QTest::qWait(3 * int(TBlockLink::ReopenIntervalMs)); // looked for, not there
            QCOMPARE(realBoxes_, 1);
            QElapsedTimer took;
            took.start();
            QTest::keyClick(window, Qt::Key_Escape);
            closedByEsc = !window->isVisible() && took.elapsed() < EscLimitMs;
        });
        pressKey(Qt::Key_F2);
        QVERIFY(closedByEsc);
        QVERIFY(!ComErrorShown);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(MainForm->BlockDataButton->isEnabled());
    }

    void pulledWhileIdleIsLetGoAndFoundAgainWithoutAMessage() {
        pull();
        // Nobody talks to the block: the device is let go all the same.
        QTRY_VERIFY_WITH_TIMEOUT(!MainForm->CommPort->Connected(), BackWithinMs);
        plugBack();
        InWindow("BlockDataForm", [&](QDialog*) { QTRY_VERIFY(sim_->FrameCount() >= 5); });
        pressKey(Qt::Key_F2);
        QVERIFY(line_->boxes.empty());
        QCOMPARE(realBoxes_, 0);
    }

    void pulledWhileIdleAndNotBackF2SaysSoOnceAndOpensNothing() {
        pull();
        bool opened = false;
        // Were the window opened, this closes it so that the test goes on.
        QTimer::singleShot(1000, [&opened] {
            opened = BlockDataForm->isVisible();
            BlockDataForm->reject();
        });
        pressKey(Qt::Key_F2);
        QCOMPARE(realBoxes_, 1);
        QCOMPARE(line_->boxes,
                 std::vector<std::string>{
                     "COM-port open error: Port COM1 does not exist or, is already used."});
        QTest::qWait(1100);
        QVERIFY(!opened);
        // The commands stay on: once the adapter is back, F2 finds it.
        QVERIFY(MainForm->BlockDataButton->isEnabled());
        QVERIFY(MainForm->BlockDataMenu->isEnabled());
        plugBack();
        InWindow("BlockDataForm", [&](QDialog*) { QTRY_VERIFY(sim_->FrameCount() >= 5); });
        pressKey(Qt::Key_F2);
        QCOMPARE(realBoxes_, 1);
    }
};

QTEST_MAIN(TestPortLoss)
#include "tst_portloss.moc"
