// A termination signal while windows are open ends the run as Exit does:
// each window over the main window closes (timers stopped), then the main
// window saves the store file and closes the port.
#include "SimulatedBlock.h"
#include "app/MainForm.h"
#include "app/TerminationWatch.h"
#include "link/CPDrv.h"
#include "link/LinkState.h"
#include "link/ThdTimer.h"
#include "screens/BlockDataForm.h"
#include "screens/ErrorBox.h"
#include "settings/ChannelSlots.h"
#include "settings/ReceiveSettings.h"
#include "settings/StoreFile.h"
#include "sim/BlockSimulator.h"
#include "tests/qt/WindowFixture.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>

namespace {

constexpr int DriverMs = 20;
constexpr int GiveUpMs = 15000;

// Where the windows stand when the signal comes.
enum Where { Idle, LiveData, SendFailureBox };

} // namespace

Q_DECLARE_METATYPE(Where)

class TestSignals : public QObject, public TWindowFixture {
    Q_OBJECT

private slots:
    void init() {
        sim::SimOptions options;
        options.paced = false;
        options.engine = false;
        QVERIFY(startBlock(options));
        makeWindows();
        ReceiveSettings.PeriodIndex = FastPeriodIndex;
        ReceiveSettings.ChannelCount = 2;
        MainForm->MakeMassiv();
        // The real message boxes.
        LinkHooks().ErrorBox = ShowErrorMessage;
        LinkHooks().ErrorBoxWithDetails = ShowErrorMessageWithDetails;
        MainForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(MainForm));
        QTRY_VERIFY(MainForm->CommPort->Connected());
        sim_->ClearLog();
    }

    void cleanup() { endBlock(); }

    void signalEndsTheRunAsExitDoes_data() {
        QTest::addColumn<Where>("where");
        QTest::addColumn<int>("signo");
        QTest::newRow("SIGTERM, main window idle") << Idle << SIGTERM;
        QTest::newRow("SIGHUP, live data window polling") << LiveData << SIGHUP;
        QTest::newRow("SIGINT, live data window polling") << LiveData << SIGINT;
        QTest::newRow("SIGQUIT, live data window polling") << LiveData << SIGQUIT;
        QTest::newRow("SIGTERM, send failure box over the live data window")
            << SendFailureBox << SIGTERM;
    }
    void signalEndsTheRunAsExitDoes() {
        QFETCH(Where, where);
        QFETCH(int, signo);
        TTerminationWatch watch;

        // Sends the signal once the windows stand where the row says.
        bool sent = false;
        QTimer driver;
        driver.setInterval(DriverMs);
        connect(&driver, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            const bool polling = modal == BlockDataForm && sim_->FrameCount() >= 5;
            if (sent)
                return;
            if (where == LiveData && polling) {
                sent = true;
                std::raise(signo);
            } else if (where == SendFailureBox) {
                if (polling && !sim_->HungUp())
                    sim_->HangUp();
                if (qobject_cast<QMessageBox*>(modal)) {
                    sent = true;
                    std::raise(signo);
                }
            }
        });
        driver.start();
        // Should the signal do nothing, this lets the test go on.
        QTimer::singleShot(GiveUpMs, [] {
            while (QWidget* modal = QApplication::activeModalWidget())
                modal->hide();
        });

        if (where == Idle) {
            sent = true;
            std::raise(signo);
            QTRY_VERIFY(!MainForm->isVisible());
        } else {
            MainForm->BlockDataClick(); // returns when the live data window has closed
        }

        QVERIFY(sent);
        QCOMPARE(watch.Caught(), signo);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(!BlockDataForm->isVisible());
        QVERIFY(!BlockDataForm->DataTimer->Enabled());
        QVERIFY(!ComErrorShown);
        QVERIFY(!MainForm->isVisible());
        QVERIFY(!MainForm->CommPort->Connected());
        QCOMPARE(std::filesystem::file_size(StoreFileName), StoreFileSize);
        const size_t frames = sim_->FrameCount();
        QTest::qWait(200); // four periods
        QCOMPARE(sim_->FrameCount(), frames);
    }
};

QTEST_MAIN(TestSignals)
#include "tst_signals.moc"
