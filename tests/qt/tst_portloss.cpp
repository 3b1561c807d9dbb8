// The adapter pulled and plugged back, as the technician meets it: while the
// live data window polls, and while the main window stands idle.
#include "SimulatedBlock.h"
#include "app/MainForm.h"
#include "link/CPDrv.h"
#include "link/LinkState.h"
#include "screens/BlockDataForm.h"
#include "screens/ErrorBox.h"
#include "settings/ChannelSlots.h"
#include "settings/ReceiveSettings.h"
#include "sim/BlockSimulator.h"
#include "tests/qt/ProgramWindows.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

constexpr int FastPeriodIndex = 3; // 50 ms

const std::vector<std::string> SendFailureBox = {
    "Communication error: Fails to transfer the data to the electronic block."};

constexpr int LookForWindowMs = 10;
constexpr int LookForWindowTimes = 500;

// Runs `step` once the live data window is up as the modal window, then
// closes it with Esc if the step left it open.
void InLiveDataWindow(std::function<void(QDialog*)> step, int looks = LookForWindowTimes) {
    QTimer::singleShot(LookForWindowMs, [step, looks] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!modal || modal != BlockDataForm) {
            if (looks > 0)
                InLiveDataWindow(step, looks - 1);
            return;
        }
        step(modal);
        if (modal->isVisible())
            QTest::keyClick(modal, Qt::Key_Escape);
    });
}

} // namespace

class TestPortLoss : public QObject {
    Q_OBJECT

    std::unique_ptr<SimulatedBlock> line_;
    sim::BlockSimulator* sim_ = nullptr;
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
        QTRY_VERIFY(sim_->HungUp());
    }

    void plugBack() {
        sim_->Stop();
        QVERIFY(sim_->Start(line_->dir.path(), 1, options()));
    }

    void pressKey(Qt::Key key) {
        MainForm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(MainForm));
        QTest::keyClick(MainForm, key);
    }

private slots:
    void init() {
        line_ = std::make_unique<SimulatedBlock>(options());
        QVERIFY(line_->started());
        sim_ = &line_->block;
        ResetReceiveSettings();
        ResetChannelSlots();
        CreateProgramWindows();
        ReceiveSettings.PeriodIndex = FastPeriodIndex;
        ReceiveSettings.ChannelCount = 2;
        MainForm->MakeMassiv();
        MainForm->CommPort->SetInputTimeout(TestInputTimeoutMs);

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
        DeleteProgramWindows();
        line_.reset();
        sim_ = nullptr;
    }

    void pulledWhileTheLiveDataWindowPollsThenF2PollsAgain() {
        bool closedByEsc = false;
        InLiveDataWindow([&](QDialog* window) {
            QTRY_VERIFY(sim_->FrameCount() >= 5);
            pull();
            QTRY_COMPARE(line_->boxes, SendFailureBox);
            QVERIFY(!MainForm->CommPort->Connected());
            QTest::qWait(500); // ten periods of polling a closed port
            QCOMPARE(realBoxes_, 1);
            QVERIFY(!ComErrorShown);
            QTest::keyClick(window, Qt::Key_Escape);
            closedByEsc = !window->isVisible();
        });
        pressKey(Qt::Key_F2);
        QVERIFY(closedByEsc);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(MainForm->BlockDataButton->isEnabled());

        plugBack();
        InLiveDataWindow([&](QDialog*) { QTRY_VERIFY(sim_->FrameCount() >= 5); });
        pressKey(Qt::Key_F2);
        QCOMPARE(line_->boxes, SendFailureBox); // nothing more
        QVERIFY(MainForm->CommPort->Connected());
    }

    void pulledWhileIdleAndPluggedBackF2FindsItWithoutAMessage() {
        pull();
        plugBack();
        InLiveDataWindow([&](QDialog*) { QTRY_VERIFY(sim_->FrameCount() >= 5); });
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
        QVERIFY(!MainForm->BlockDataButton->isEnabled());
        QVERIFY(!MainForm->BlockDataMenu->isEnabled());
    }
};

QTEST_MAIN(TestPortLoss)
#include "tst_portloss.moc"
