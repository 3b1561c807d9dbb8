// Recording from the live data window, end to end against the simulated
// block: the keys, the file in recordings/, the minute before, marks, gaps,
// the end line, the caption, and files that cannot be written.
#include "SimulatedBlock.h"
#include "catalogue/ParameterCatalogue.h"
#include "link/CPDrv.h"
#include "link/LinkState.h"
#include "link/ThdTimer.h"
#include "platform/RecordFile.h"
#include "record/RecordingFile.h"
#include "screens/BlockDataForm.h"
#include "screens/ErrorBox.h"
#include "screens/LiveRecording.h"
#include "settings/ChannelSlots.h"
#include "settings/ReceiveSettings.h"
#include "sim/BlockSimulator.h"
#include "tests/qt/ProgramWindows.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int FastPeriodIndex = 3; // 50 ms
constexpr int Channels = 5;        // rpm_x, cmd, beta, map, ect
constexpr int FileWaitMs = 10000;  // the writer flushes about once a second

const uint16_t RpmAddress = 0xF6DC; // row 0, unsigned, divisor 1
const uint16_t CmdAddress = 0xF6D2; // row 1, divisor 256
const uint16_t EctAddress = 0xF6BE; // row 4, signed, divisor 1

// One line of a recording's CSV body.
struct Row {
    qint64 Ms = 0;
    QStringList Fields; // the channels and the operation time
    int Line = 0;       // where it stands among the file's lines
};

QStringList FileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

std::vector<Row> Rows(const QStringList& lines) {
    std::vector<Row> rows;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith('#') || lines[i].startsWith("ms,"))
            continue;
        QStringList fields = lines[i].split(',');
        Row row;
        row.Ms = fields.takeFirst().toLongLong();
        row.Fields = fields;
        row.Line = i;
        rows.push_back(row);
    }
    return rows;
}

// The line that starts with prefix, or -1.
int LineStarting(const QStringList& lines, const QString& prefix) {
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(prefix))
            return i;
    return -1;
}

const QRegularExpression RecordingCaption(
    QString::fromUtf8("^Receive \u2014 recording (\\d\\d):(\\d\\d):(\\d\\d), (\\d+) marks?$"));

} // namespace

class TestLiveRecording : public QObject {
    Q_OBJECT

    std::unique_ptr<SimulatedBlock> line_;
    sim::BlockSimulator* sim_ = nullptr;
    std::vector<std::string> boxes_; // the program's message boxes, "caption: text"

    TLiveRecording* recording() const { return BlockDataForm->LiveRecording; }

    void openWindow() {
        BlockDataForm->open();
        BlockDataForm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(BlockDataForm));
    }

    // The offscreen platform gives every window it shows the focus, the
    // link's pop-up too: the window is made active again before a key.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        BlockDataForm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(BlockDataForm));
        QTest::keyClick(BlockDataForm, key, modifiers);
    }

    // Waits until the block has seen count more polls.
    void waitPolls(int count) {
        const size_t from = sim_->FrameCount();
        QTRY_VERIFY_WITH_TIMEOUT(sim_->FrameCount() >= from + size_t(count), FileWaitMs);
    }

    static QStringList recordings() {
        return QDir(QString::fromUtf8(RecordingsFolder)).entryList(QDir::Files);
    }

    QString recordingPath() const { return QString::fromStdString(recording()->FileName()); }

    // Waits until a row of the file has field (0: the first channel) equal
    // to value.
    void waitForRow(int field, const QString& value) {
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const Row& r : Rows(FileLines(recordingPath())))
                    if (r.Fields.value(field) == value)
                        return true;
                return false;
            }(),
            FileWaitMs);
    }

    void waitForEnd() {
        QTRY_VERIFY_WITH_TIMEOUT(LineStarting(FileLines(recordingPath()), "# end ") >= 0,
                                 FileWaitMs);
    }

private slots:
    void init() {
        sim::SimOptions options;
        options.engine = false;
        line_ = std::make_unique<SimulatedBlock>(options);
        QVERIFY(line_->started());
        sim_ = &line_->block;
        SetErrorMessageHandler([this](const char* text, const char* caption) {
            boxes_.push_back(std::string(caption) + ": " + text);
        });
        ResetReceiveSettings();
        ResetChannelSlots();
        CreateProgramWindows();
        ReceiveSettings.PeriodIndex = FastPeriodIndex;
        ReceiveSettings.ChannelCount = Channels;
        for (int k = 0; k < Channels; ++k)
            ReceiveSettings.ChannelParam[k] = k;
        MainForm->MakeMassiv();
        MainForm->CommPort->SetInputTimeout(TestInputTimeoutMs);
        QVERIFY(BlockDataForm->SetCommPort());
        sim_->SetWord(OperationTimeAddress, 200); // 1 s
        sim_->SetWord(RpmAddress, 850);
        sim_->SetWord(CmdAddress, 0x0180); // 1.5
        sim_->SetWord(EctAddress, 0xFFF6); // -10
    }

    void cleanup() {
        DeleteProgramWindows();
        SetErrorMessageHandler({});
        QVERIFY(line_->boxes.empty());
        boxes_.clear();
        line_.reset();
        sim_ = nullptr;
    }

    // The menu of a right click anywhere, value boxes included, and its keys;
    // the window's own caption stays until a recording starts.
    void theContextMenuOffersRecordingAndMarks() {
        QCOMPARE(BlockDataForm->contextMenuPolicy(), Qt::ActionsContextMenu);
        QCOMPARE(BlockDataForm->findChild<QLineEdit*>("MaskEdit1")->contextMenuPolicy(),
                 Qt::NoContextMenu);
        QStringList menu;
        for (QAction* a : BlockDataForm->actions())
            menu << a->text() + " " + a->shortcut().toString(QKeySequence::PortableText);
        QCOMPARE(menu, QStringList({"Record to file Ctrl+R", "Mark Ctrl+M",
                                    QString::fromUtf8("Mark with a note\u2026 Ctrl+Shift+M"),
                                    "Oscilloscope F6"}));
        openWindow();
        QCOMPARE(BlockDataForm->windowTitle(), QString("Receive"));
        QVERIFY(recording()->RecordAction->isEnabled());
        QVERIFY(!recording()->MarkAction->isEnabled()); // nothing to mark yet
        BlockDataForm->reject();
    }

    void recordsWhatTheBlockSentWithTheMinuteBefore() {
        openWindow();
        waitPolls(8); // rows from before the key press
        QVERIFY(recordings().isEmpty());

        press(Qt::Key_R);
        QVERIFY(recording()->Recording());
        QVERIFY(recording()->RecordAction->isChecked());
        const QStringList files = recordings();
        QCOMPARE(files.size(), 1);
        QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.csv$")
                     .match(files[0])
                     .hasMatch(),
                 qPrintable(files[0]));
        QCOMPARE(recordingPath(), QString("recordings/") + files[0]);
        QRegularExpressionMatch caption = RecordingCaption.match(BlockDataForm->windowTitle());
        QVERIFY2(caption.hasMatch(), qPrintable(BlockDataForm->windowTitle()));
        QCOMPARE(caption.captured(4), QString("0"));
        QCOMPARE(BlockDataForm->accessibleName(), BlockDataForm->windowTitle());

        sim_->SetWord(RpmAddress, 900);
        waitForRow(0, "900");
        press(Qt::Key_M);
        // The note is asked for in a dialog of its own.
        QTimer::singleShot(0, this, [] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->setTextValue("smoke at idle");
            dialog->accept();
        });
        press(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY_WITH_TIMEOUT(BlockDataForm->windowTitle().endsWith(", 2 marks"), 3000);
        QCOMPARE(BlockDataForm->accessibleName(), BlockDataForm->windowTitle());
        // The caption counts the seconds.
        QTRY_VERIFY_WITH_TIMEOUT(
            RecordingCaption.match(BlockDataForm->windowTitle()).captured(3).toInt() >= 1, 5000);
        waitPolls(3);

        press(Qt::Key_R);
        QVERIFY(!recording()->Recording());
        QVERIFY(!recording()->RecordAction->isChecked());
        QCOMPARE(BlockDataForm->windowTitle(), QString("Receive"));
        QCOMPARE(BlockDataForm->accessibleName(), QString());
        waitForEnd();
        BlockDataForm->reject();

        const QStringList lines = FileLines(recordingPath());
        QCOMPARE(lines.value(0), QString("# quenbor recording 1"));
        QCOMPARE(lines.value(1), QString("# program quenbor 1.0"));
        QVERIFY(LineStarting(lines, "# port COM1 -> ") >= 0);
        QVERIFY(LineStarting(lines, "# period 50 ms") >= 0);
        QVERIFY(LineStarting(lines, "# ident Program version: ") >= 0);
        QVERIFY(LineStarting(lines, "# times Whole working time: ") >= 0);
        QVERIFY(LineStarting(lines, QString::fromUtf8("# channel 5 ect | Engine coolant "
                                                      "temperature | \u00B0C | address 0xF6BE | "
                                                      "divisor 1 | signed")) >= 0);
        for (const char* fault : {"# fault 0 ", "# fault 3 ", "# fault 20 ", "# fault-end 0 "})
            QVERIFY2(LineStarting(lines, fault) >= 0, fault);
        const int header = lines.indexOf(QString::fromUtf8(
            "ms,rpm_x [1/min],cmd [1-5],beta [mm3],map [mBar],ect [\u00B0C],Operation time [sec]"));
        QVERIFY(header > 0);

        // The rows: what the block sent, in time order; those before the
        // key press first.
        const int preroll = LineStarting(lines, "# preroll ");
        QVERIFY(preroll > header);
        const qint64 prerollMs = lines[preroll].section(' ', 2).toLongLong();
        const std::vector<Row> rows = Rows(lines);
        int before = 0;
        int after = 0;
        bool changed = false;
        for (size_t i = 0; i < rows.size(); ++i) {
            const Row& r = rows[i];
            QVERIFY(r.Line > header);
            if (i > 0)
                QVERIFY(r.Ms > rows[i - 1].Ms);
            QCOMPARE(r.Fields.mid(1), QStringList({"1.5", "0", "0", "-10", "1"}));
            if (r.Line < preroll) {
                ++before;
                QVERIFY(r.Ms <= prerollMs);
                QCOMPARE(r.Fields[0], QString("850"));
            } else {
                ++after;
                changed = changed || r.Fields[0] == "900";
                QCOMPARE(r.Fields[0], QString(changed ? "900" : "850")); // never back
            }
        }
        QCOMPARE(rows.front().Ms, qint64(0));
        QVERIFY2(before >= 4, qPrintable(QString::number(before)));
        QVERIFY(changed);

        const int mark1 = LineStarting(lines, "# mark 1 ");
        const int mark2 = LineStarting(lines, "# mark 2 ");
        QVERIFY(mark1 > preroll && mark2 > mark1);
        QVERIFY(lines[mark2].endsWith(" smoke at idle"));
        QVERIFY(lines[mark1].section(' ', 3).toLongLong() > prerollMs);

        // Every poll since the key press was answered and is a row.
        const int end = LineStarting(lines, "# end ");
        QVERIFY(end > rows.back().Line);
        const QRegularExpressionMatch counts =
            QRegularExpression("^# end polls=(\\d+) failed=0 retries=\\d+ "
                               "median_ms=(\\d+\\.\\d\\d) p99_ms=(\\d+\\.\\d\\d)$")
                .match(lines[end]);
        QVERIFY2(counts.hasMatch(), qPrintable(lines[end]));
        QCOMPARE(counts.captured(1).toInt(), after);
        // A cycle is the 50 ms period and the exchange.
        QVERIFY(counts.captured(2).toDouble() >= 50);
        QVERIFY(counts.captured(3).toDouble() >= counts.captured(2).toDouble());
    }

    // A block that falls silent while recording: no rows while it is, a gap
    // line where it answers again, and the new values after it.
    void aSilentBlockGivesAGapAndNoRepeatedValues() {
        openWindow();
        press(Qt::Key_R);
        waitForRow(0, "850");

        sim_->Inject(sim::FaultMode::SilentBlock, sim::FaultForGood);
        QTRY_VERIFY_WITH_TIMEOUT(ComErrorShown, FileWaitMs);
        sim_->SetWord(RpmAddress, 900);
        waitPolls(2 * TBlockLink::Tries); // two more failed polls
        QVERIFY(recording()->Recording());
        sim_->ClearInjected();
        QTRY_VERIFY_WITH_TIMEOUT(!ComErrorShown, FileWaitMs);
        waitForRow(0, "900");
        press(Qt::Key_R);
        waitForEnd();
        BlockDataForm->reject();

        const QStringList lines = FileLines(recordingPath());
        const int gap = LineStarting(lines, "# gap ");
        QVERIFY(gap > 0);
        QCOMPARE(lines[gap].section(' ', 4), QString("Data not coming from the electronic block."));
        const qint64 from = lines[gap].section(' ', 2, 2).toLongLong();
        const qint64 to = lines[gap].section(' ', 3, 3).toLongLong();
        QVERIFY(from < to);
        QCOMPARE(LineStarting(lines.mid(gap + 1), "# gap "), -1); // one loss, one gap
        for (const Row& r : Rows(lines)) {
            QVERIFY2(r.Ms < from || r.Ms >= to, qPrintable(QString::number(r.Ms)));
            QCOMPARE(r.Fields[0], QString(r.Ms < from ? "850" : "900"));
            QCOMPARE(r.Line < gap, r.Ms < from);
        }
        QCOMPARE(Rows(lines.mid(gap + 1)).front().Ms, to); // the poll that was answered
        QVERIFY(LineStarting(lines, "# end polls=") >= 0);
        QVERIFY(!lines[LineStarting(lines, "# end polls=")].contains(" failed=0 "));
    }

    // A file that cannot be written ends the recording with one message box
    // naming the file and the reason; polling goes on.
    void aFileThatCannotBeWrittenEndsTheRecordingOnce_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        QTest::newRow("recordings is a file") << "folder"
                                              << "recordings"
                                              << "Not a directory";
        QTest::newRow("the file is removed") << "removed"
                                             << ""
                                             << "No such file or directory";
        QTest::newRow("the disk is full") << "full"
                                          << "/dev/full"
                                          << "No space left on device";
    }
    void aFileThatCannotBeWrittenEndsTheRecordingOnce() {
        QFETCH(QString, how);
        QFETCH(QString, file);
        QFETCH(QString, reason);
        std::FILE* full = nullptr;
        if (how == "folder") {
            QFile blocker("recordings");
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        } else if (how == "full") {
            full = std::fopen("/dev/full", "w");
            QVERIFY(full);
            recording()->SetFileMaker([full](TRecordFailure&) {
                return platform::RecordFileOnStream(full, "/dev/full");
            });
        }
        openWindow();
        waitPolls(3);
        press(Qt::Key_R);
        if (how == "removed") {
            QVERIFY(recording()->Recording());
            waitForRow(0, "850");
            QVERIFY(QFile::remove(recordingPath()));
            file = recordingPath();
        }
        QTRY_COMPARE_WITH_TIMEOUT(boxes_.size(), size_t(1), FileWaitMs);
        const QString box = QString::fromStdString(boxes_[0]);
        QVERIFY2(box.contains(file) && box.contains(reason), qPrintable(box));
        QVERIFY(!recording()->Recording());
        QVERIFY(!recording()->RecordAction->isChecked());
        QCOMPARE(BlockDataForm->windowTitle(), QString("Receive"));

        // Polling goes on, and the failure is told once.
        waitPolls(10);
        QTest::qWait(1500);
        QCOMPARE(boxes_.size(), size_t(1));
        QVERIFY(BlockDataForm->DataTimer->Enabled());
        BlockDataForm->reject();
        if (full)
            std::fclose(full);
    }

    // Closing the window mid-recording closes the file with its end line,
    // at once; so does the window's end with the program.
    void closingTheWindowEndsTheFile_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Esc") << "esc";
        QTest::newRow("close button") << "button";
        QTest::newRow("the program ends") << "delete";
    }
    void closingTheWindowEndsTheFile() {
        QFETCH(QString, how);
        openWindow();
        press(Qt::Key_R);
        waitPolls(3);
        const QString path = recordingPath();
        if (how == "esc") {
            press(Qt::Key_Escape, Qt::NoModifier);
        } else if (how == "button") {
            BlockDataForm->CloseBtn->click();
        } else {
            DeleteProgramWindows();
        }
        const QStringList lines = FileLines(path);
        const int end = LineStarting(lines, "# end polls=");
        QVERIFY2(end > 0, qPrintable(lines.join('\n')));
        QVERIFY(!Rows(lines).empty());
        // The stored faults at the end, read unless the program is ending.
        const char* faults = how == "delete" ? "# faults-end not read" : "# fault-end ";
        QVERIFY(end + 1 < lines.size());
        for (const QString& after : lines.mid(end + 1))
            QVERIFY2(after.startsWith(faults), qPrintable(after));
        if (how == "delete")
            return;
        QVERIFY(!BlockDataForm->isVisible());
        QCOMPARE(BlockDataForm->windowTitle(), QString("Receive"));

        // The next show records afresh, into a file of its own.
        openWindow();
        press(Qt::Key_R);
        QVERIFY(recording()->Recording());
        BlockDataForm->reject();
        QCOMPARE(recordings().size(), 2);
    }
};

QTEST_MAIN(TestLiveRecording)
#include "tst_liverecording.moc"
