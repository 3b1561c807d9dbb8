// The live data window against every fault the simulated block can put on
// the line. Each row runs the same story: good polls, the fault for good
// (pop-up and its text, boxes keep the last good values), the fault ends
// (pop-up gone, channel set-up sent again before the next poll, the block's
// new words shown), the fault again, then Esc while an exchange is running.
// The port reads with the tests' generous input time-out, so that a stalled
// simulator thread on a loaded machine cannot turn one try into another kind
// of failure; the Esc step goes back to the program's own time-out, so that
// it waits as long as a user would.
#include "LinkRecord.h"
#include "SimulatedBlock.h"
#include "app/MainForm.h"
#include "catalogue/ParameterCatalogue.h"
#include "link/CPDrv.h"
#include "link/LinkState.h"
#include "link/ThdTimer.h"
#include "screens/BlockDataForm.h"
#include "screens/COMErrorForm.h"
#include "screens/ValueFormat.h"
#include "settings/ChannelSlots.h"
#include "settings/ReceiveSettings.h"
#include "sim/BlockSimulator.h"
#include "tests/qt/WindowFixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using V = TReplyVerdict;

constexpr int WaitMs = 10000;        // for what should happen within a few polls
constexpr int EscLimitMs = 1000;     // Esc closes the window within this, fault or not
constexpr size_t FailedPolls = 2;    // failed exchanges watched while the fault stays
constexpr size_t AbsorbedPolls = 10; // good polls watched while a harmless fault stays
// Reply delays on either side of the input time-out. The late one lies half
// a time-out past it, so each late reply is still well inside the next try.
constexpr int SlowWithinMs = int(TestInputTimeoutMs) / 5;
constexpr int SlowPastMs = int(TestInputTimeoutMs) * 3 / 2;
// Every other fault fails its tries whatever the time-out, each try waiting
// it out once or twice: there it is shorter than the other suites' (still
// four times the program's own), so that ten tries take a third of the
// time. A good try that a stalled machine fails now and then changes nothing
// checked: only ten in a row raise the pop-up.
constexpr uint32_t FaultInputTimeoutMs = 20;

// Three channels, each an unsigned word shown as it is (divisor 1), so every
// value below is the word itself.
constexpr int Rows[] = {0, 3, 13};
constexpr int ChannelCount = int(std::size(Rows));

// Words of the block in each stage: the operation time counter (5 ms per
// count), then the three channels.
struct Words {
    uint16_t operation;
    uint16_t channel[ChannelCount];
};
constexpr Words Before = {200, {850, 1013, 860}}; // good polls before the fault
constexpr Words During = {400, {900, 1020, 910}}; // set as the fault starts
constexpr Words Later = {600, {950, 1030, 960}};  // set after a harmless fault ends

// The channel set-up of the three channels, slot 0 first.
std::vector<Bytes> SetUpFrames() {
    std::vector<Bytes> frames = {SetChannelFrame(0, 0xF6B0)};
    for (int k = 0; k < ChannelCount; ++k)
        frames.push_back(SetChannelFrame(k + 1, ParameterCatalogue[Rows[k]].Address));
    return frames;
}

const char* const NoData = "Data not coming from the electronic block.";
const char* const ChecksumError = "Control sum error.";

} // namespace

class TestFaultInjection : public QObject, public TWindowFixture {
    Q_OBJECT

    uint32_t programInputTimeout_ = 0;

    QLineEdit* box(int row) const {
        return BlockDataForm->findChild<QLineEdit*>(QString("MaskEdit%1").arg(row));
    }

    void setWords(const Words& w) {
        sim_->SetWord(OperationTimeAddress, w.operation);
        for (int k = 0; k < ChannelCount; ++k)
            sim_->SetWord(uint16_t(ParameterCatalogue[Rows[k]].Address), w.channel[k]);
    }

    // The boxes as they show w: operation time in seconds, channels as words.
    bool shows(const Words& w) const {
        if (BlockDataForm->MaskEdit16->text() != FormatValue(w.operation * 0.005f))
            return false;
        for (int k = 0; k < ChannelCount; ++k)
            if (box(k + 1)->text() != FormatValue(float(w.channel[k])))
                return false;
        return true;
    }

    // Polls logged from frame `from` on.
    size_t pollsFrom(size_t from) const {
        const auto frames = sim_->Frames();
        size_t n = 0;
        for (size_t i = from; i < frames.size(); ++i)
            n += IsPoll(frames[i]) ? 1 : 0;
        return n;
    }

    // Frames from `from` on with consecutive repeats (retries) folded.
    std::vector<Bytes> foldedFrom(size_t from) const {
        const auto frames = sim_->Frames();
        std::vector<Bytes> folded;
        for (size_t i = from; i < frames.size(); ++i)
            if (folded.empty() || folded.back() != FrameBytes(frames[i]))
                folded.push_back(FrameBytes(frames[i]));
        return folded;
    }

    // Where the channel set-up starts in the folded frames from `from` on,
    // once it is there in full and a poll has followed it; else -1.
    long resentAt(size_t from) const {
        const auto folded = foldedFrom(from);
        const auto setUp = SetUpFrames();
        const auto at = std::find(folded.begin(), folded.end(), setUp.front());
        if (at == folded.end() || size_t(folded.end() - at) <= setUp.size())
            return -1;
        return long(at - folded.begin());
    }

    // Posts Esc to the window from another thread while the window is in an
    // exchange (right after the block got a frame), and returns how long the
    // window took to close, in ms; -1 when it did not close.
    qint64 escDuringAnExchange() {
        QWidget* target = BlockDataForm->focusWidget() ? BlockDataForm->focusWidget()
                                                       : static_cast<QWidget*>(BlockDataForm);
        // Made here: a key event looks up the keyboard device, a QObject of
        // this thread.
        auto* esc = new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        std::atomic<bool> posted{false};
        Clock::time_point postedAt;
        Clock::time_point closedAt;
        bool closed = false;
        QMetaObject::Connection c = connect(BlockDataForm, &QDialog::finished, this, [&] {
            closedAt = Clock::now();
            closed = true;
        });
        std::thread poster([&] {
            sim_->WaitForFrames(sim_->FrameCount() + 1, WaitMs);
            postedAt = Clock::now();
            QCoreApplication::postEvent(target, esc);
            posted = true;
        });
        const bool done = QTest::qWaitFor([&] { return posted && closed; }, WaitMs);
        poster.join();
        disconnect(c);
        if (!done)
            return -1;
        return std::chrono::duration_cast<std::chrono::milliseconds>(closedAt - postedAt).count();
    }

private slots:
    void init() {
        sim::SimOptions options;
        options.engine = false; // exact words
        QVERIFY(startBlock(options));
        CreateProgramWindows();
        ReceiveSettings.PeriodIndex = FastPeriodIndex;
        ReceiveSettings.ChannelCount = ChannelCount;
        for (int k = 0; k < ChannelCount; ++k)
            ReceiveSettings.ChannelParam[k] = Rows[k];
        MainForm->MakeMassiv();
        programInputTimeout_ = MainForm->CommPort->InputTimeout();
        MainForm->CommPort->SetInputTimeout(TestInputTimeoutMs);
        QVERIFY(BlockDataForm->SetCommPort());
        setWords(Before);
        sim_->ClearLog();
    }

    void cleanup() {
        DeleteProgramWindows();
        QVERIFY(line_->boxes.empty()); // no message box: every fault here is the pop-up's
        endBlock();
    }

    void everyFault_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("arg");             // refusal code, bytes kept, or delay in ms
        QTest::addColumn<QString>("text");        // the pop-up's text; empty: no pop-up
        QTest::addColumn<QList<int>>("verdicts"); // what the fault makes of a try
        using M = sim::FaultMode;
        const QList<int> noData = {int(V::NoData)};
        const QList<int> corrupted = {int(V::Corrupted)};
        const QList<int> refused = {int(V::WrongStatus)};
        QTest::newRow("silent block") << int(M::SilentBlock) << 0 << NoData << noData;
        QTest::newRow("dead line") << int(M::DeadLine) << 0 << NoData << noData;
        QTest::newRow("wrong checksum") << int(M::BadChecksum) << 0 << ChecksumError << corrupted;
        QTest::newRow("refusal 1F") << int(M::Refusal) << 0x1F << "Control sum error." << refused;
        QTest::newRow("refusal 2F") << int(M::Refusal) << 0x2F << "Incorrect command." << refused;
        QTest::newRow("refusal 3F")
            << int(M::Refusal) << 0x3F << "Command is cancelled." << refused;
        QTest::newRow("refusal 4F") << int(M::Refusal) << 0x4F << "Packet error." << refused;
        QTest::newRow("refusal 5F") << int(M::Refusal) << 0x5F << "Unsynchronization." << refused;
        QTest::newRow("refusal 6F")
            << int(M::Refusal) << 0x6F << "Access restriction.Data transmit error" << refused;
        QTest::newRow("truncated to half") << int(M::Truncated) << -1 << ChecksumError << corrupted;
        QTest::newRow("truncated to the status")
            << int(M::Truncated) << 1 << ChecksumError << corrupted;
        QTest::newRow("truncated before the status") << int(M::Truncated) << 0 << NoData << noData;
        // Noise in place of the reply: a status that is neither an
        // acknowledge nor a refusal, which reads as a garbled reply.
        QTest::newRow("garbage") << int(M::Garbage) << 0 << ChecksumError << refused;
        QTest::newRow("stray bytes after the reply")
            << int(M::StrayBytes) << 3 << QString() << QList<int>();
        QTest::newRow("slow reply within the time-out")
            << int(M::SlowReply) << SlowWithinMs << QString() << QList<int>();
        // Each late reply lands in the next try, ahead of that try's echo: a
        // try reads nothing, or a reply out of step. Which of the two the
        // last tries are depends on how the two programs are scheduled; the
        // text follows from the verdicts either way.
        QTest::newRow("slow reply past the time-out")
            << int(M::SlowReply) << SlowPastMs << QString()
            << QList<int>{int(V::NoData), int(V::Corrupted)};
        // A hang-up mid-poll is not a fault the link rides out: the port is
        // closed, the message shown once and the next block command reopens
        // it. tst_portloss drives that through the main window.
    }

    void everyFault() {
        QFETCH(int, mode);
        QFETCH(int, arg);
        QFETCH(QString, text);
        QFETCH(QList<int>, verdicts);
        sim::LineFault fault;
        fault.mode = sim::FaultMode(mode);
        fault.frames = sim::FaultForGood;
        fault.refusalCode = uint8_t(arg);
        fault.keepBytes = arg;
        fault.delayMs = arg;
        const bool popUp = !verdicts.isEmpty();
        if (fault.mode != sim::FaultMode::SlowReply)
            MainForm->CommPort->SetInputTimeout(FaultInputTimeoutMs);

        // The link as it was when the pop-up came up: the text it must show
        // follows from the verdicts of that exchange's tries.
        QString expected;
        bool sawFault = false;
        bool onlyFault = true;
        struct Restore {
            std::function<void()> hook = LinkHooks().ShowPopUp;
            ~Restore() { LinkHooks().ShowPopUp = hook; }
        } restore;
        LinkHooks().ShowPopUp = [&, showPopUp = restore.hook] {
            const TBlockLink& link = BlockDataForm->Link;
            expected = QString::fromStdString(TextFromVerdicts(link));
            if (verdicts.isEmpty()) { // a harmless fault, past the program's own time-out
                showPopUp();
                return;
            }
            for (int i = 0; i < link.LastTries; ++i) {
                const bool fromFault = verdicts.contains(int(link.LastVerdicts[i]));
                sawFault = sawFault || fromFault;
                onlyFault = onlyFault && int(link.LastVerdicts[i]) == verdicts.front();
            }
            showPopUp();
        };

        BlockDataForm->open();
        QVERIFY(QTest::qWaitForWindowExposed(BlockDataForm));
        QTRY_VERIFY_WITH_TIMEOUT(shows(Before), WaitMs);

        // The fault, for good. Every text a box is given from now until the
        // fault ends is recorded: a failed reply must give none.
        QStringList given;
        std::vector<QMetaObject::Connection> watch;
        for (QLineEdit* b : {box(1), box(2), box(3), BlockDataForm->MaskEdit16})
            watch.push_back(connect(b, &QLineEdit::textChanged, this,
                                    [&given](const QString& t) { given << t; }));
        const size_t faultFrom = sim_->FrameCount();
        sim_->Inject(fault);
        setWords(During);

        if (popUp) {
            QTRY_VERIFY_WITH_TIMEOUT(ComErrorShown, WaitMs);
            QPointer<TCOMErrorForm> shown = COMErrorForm;
            QVERIFY(shown);
            QVERIFY(shown->isVisible());
            const QString label = shown->ErrorLabel->text();
            QCOMPARE(label, expected);
            QVERIFY2(sawFault, "no try got the verdict the fault gives");
            if (onlyFault && !text.isEmpty())
                QCOMPARE(label, text);
            // The failures go on: the one pop-up stays, with its text.
            const size_t failing = pollsFrom(faultFrom);
            QTRY_VERIFY_WITH_TIMEOUT(
                pollsFrom(faultFrom) >= failing + FailedPolls * TBlockLink::Tries, WaitMs);
            QCOMPARE(COMErrorForm, shown.data());
            QCOMPARE(shown->ErrorLabel->text(), label);
            QVERIFY2(given.isEmpty(), qPrintable("shown during the fault: " + given.join(" ")));
            QVERIFY(shows(Before));
        } else {
            // Harmless: every poll is good, the new words show, no pop-up.
            QTRY_VERIFY_WITH_TIMEOUT(shows(During), WaitMs);
            QTRY_VERIFY_WITH_TIMEOUT(pollsFrom(faultFrom) >= AbsorbedPolls, WaitMs);
            QVERIFY(!ComErrorShown);
            QVERIFY(COMErrorForm == nullptr);
            QVERIFY(shows(During));
        }
        for (const auto& c : watch)
            disconnect(c);

        // The fault ends.
        const size_t cleared = sim_->FrameCount();
        sim_->ClearInjected();
        if (popUp) {
            QTRY_VERIFY_WITH_TIMEOUT(!ComErrorShown, WaitMs);
            QVERIFY(COMErrorForm == nullptr);
            QTRY_VERIFY_WITH_TIMEOUT(shows(During), WaitMs);
            // After the poll that brought the link back, the next tick binds
            // the channels again before it polls.
            QTRY_VERIFY_WITH_TIMEOUT(resentAt(cleared) > 0, WaitMs);
            const auto folded = foldedFrom(cleared);
            const auto at = folded.begin() + resentAt(cleared);
            QCOMPARE(*(at - 1), PollFrame);
            QCOMPARE(std::vector<Bytes>(at, at + long(SetUpFrames().size())), SetUpFrames());
            QCOMPARE(*(at + long(SetUpFrames().size())), PollFrame);
            QVERIFY(!BlockDataForm->Link.ChanResendFlag);
        } else {
            setWords(Later);
            QTRY_VERIFY_WITH_TIMEOUT(shows(Later), WaitMs);
            const auto folded = foldedFrom(0);
            QCOMPARE(std::count(folded.begin(), folded.end(), SetUpFrames().front()),
                     long(1)); // only the set-up at show
            QVERIFY(!ComErrorShown);
        }

        // The fault again; Esc while an exchange runs closes the window.
        MainForm->CommPort->SetInputTimeout(programInputTimeout_);
        sim_->Inject(fault);
        if (popUp)
            QTRY_VERIFY_WITH_TIMEOUT(ComErrorShown, WaitMs);
        const qint64 tookMs = escDuringAnExchange();
        QVERIFY2(tookMs >= 0, "Esc did not close the window");
        QVERIFY2(tookMs <= EscLimitMs, qPrintable(QString("Esc took %1 ms").arg(tookMs)));
        QVERIFY(!BlockDataForm->isVisible());
        QVERIFY(!BlockDataForm->DataTimer->Enabled());
        QVERIFY(!ComErrorShown);
        QVERIFY(COMErrorForm == nullptr);
        // Frames written before the close may reach the simulator's log a
        // moment later, when its thread was held up on a busy machine.
        QTest::qWait(200);
        const size_t closedAt = sim_->FrameCount();
        QTest::qWait(300); // six periods: polling has stopped for good
        QCOMPARE(sim_->FrameCount(), closedAt);
    }
};

QTEST_MAIN(TestFaultInjection)
#include "tst_faultinjection.moc"
