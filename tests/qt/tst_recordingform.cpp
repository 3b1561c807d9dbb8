// The recording window end to end: a small file read, the cursors' readings
// in the window, the keys, the bad files, the ways out (PNG, CSV of the
// span, a printed PDF page), and the ways in from the main window and the
// command line.
#include "TempWorkDir.h"
#include "app/MainForm.h"
#include "app/RecordingEntry.h"
#include "screens/ErrorBox.h"
#include "screens/RecordingForm.h"
#include "screens/TraceStrips.h"
#include "screens/TraceStripsLayout.h"
#include "trace/RecordingParser.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <fstream>
#include <memory>
#include <string>

namespace {

// Only a ceiling: each wait ends as soon as the form reports its load, so a slow machine passes
// while a hung reader still fails instead of blocking the run.
constexpr int LoadWaitMs = 30000; // a loaded machine reads a small file in far less

// Five polls 100 ms apart on two channels, a spike on the first at 200 ms.
const char* const SmallFile = "# quenbor recording 1\n"
                              "# program quenbor 1.4\n"
                              "# ident 4711 12 3 99\n"
                              "# times 1234.5 600 300 200 134.5\n"
                              "# fault 3 E03 Rail pressure low\n"
                              "ms,rpm_x [1/min],ect [\xC2\xB0"
                              "C]\n"
                              "0,800,20\n"
                              "100,810,21\n"
                              "# mark 1 150 injector check\n"
                              "200,1500,22\n"
                              "300,820,23.5\n"
                              "400,830,24\n"
                              "# end polls=5 failed=0 retries=0 median_ms=100 p99_ms=101\n";

// Binary mode keeps each "\n" as written on every platform, and the temporary stream closes at the
// end of the statement, so the file is complete before any form opens it.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

QString Cell(QTableWidget* table, int row, int column) {
    QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString("<none>");
}

} // namespace

// Each test gets a fresh temporary folder and a fresh list of the error messages the program
// reports; cleanup closes every window a test left open.
class TestRecordingForm : public QObject {
    Q_OBJECT

    std::unique_ptr<TempWorkDir> dir_;
    // Every reported message as "caption: text", emptied in init, so a test can check that exactly
    // one message, or none, came out of it.
    QStringList messages_;

    // Opens the file and waits until it is read; null when it was refused.
    TRecordingForm* open(const std::string& text, const char* name = "run.csv") {
        WriteFile(dir_->file(name), text);
        // A QPointer, because a refused form may delete itself, and the pointer then reads null
        // instead of dangling.
        QPointer<TRecordingForm> form =
            OpenRecordingWindow(QString::fromStdString(dir_->file(name)), nullptr);
        // The spy is connected only after the call returns, so this relies on LoadFinished
        // arriving later, from the event loop that wait() runs.
        QSignalSpy done(form.data(), &TRecordingForm::LoadFinished);
        if (!done.wait(LoadWaitMs))
            return nullptr;
        // Runs pending deleteLater calls now, so a form that deleted itself on refusal is really
        // gone and the QPointer below is null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The first argument of the first emission is the success flag; the form must also still
        // exist for a non-null result.
        return form && done.first().first().toBool() ? form.data() : nullptr;
    }

    // Clicks the strips at a time: left for cursor A, right for B.
    static void clickAt(TRecordingForm* form, double ms, Qt::MouseButton button) {
        TTraceStrips* strips = form->Strips;
        const QRect trace = strips->TraceArea(strips->rect());
        // Maps time to a share of the visible span, e.g. view 0..400 ms and ms = 100 give 0.25,
        // which on an 800-pixel trace area lands 200 pixels from its left edge; the cast
        // truncates.
        const double share = (ms - strips->ViewStart()) / (strips->ViewEnd() - strips->ViewStart());
        const QPoint at(trace.left() + static_cast<int>(share * trace.width()), trace.center().y());
        QTest::mouseClick(strips, button, {}, at);
    }

private slots:
    void init() {
        dir_ = std::make_unique<TempWorkDir>();
        messages_.clear();
        SetErrorMessageHandler([this](const char* text, const char* caption) {
            messages_ << QString(caption) + ": " + QString::fromUtf8(text);
        });
    }

    // Pointers are collected first because deleting one window also deletes the windows it owns,
    // and QPointer turns those entries null instead of leaving them to be deleted twice.
    void cleanup() {
        // Windows with an owner go with it.
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            windows << w;
        for (const QPointer<QWidget>& w : windows)
            if (w && !w->parentWidget())
                delete w.data();
        // The handler is cleared so no message raised after the test lands in messages_.
        SetErrorMessageHandler({});
        // The folder is removed only after the windows are gone, so no form is still using a file
        // inside it.
        dir_.reset();
    }

    void showsTheHeaderAndTheCursorsReadings() {
        TRecordingForm* form = open(SmallFile);
        QVERIFY(form);
        QVERIFY(form->windowTitle().startsWith("Recording"));
        const QString header = form->HeaderPanel->toPlainText();
        QVERIFY2(header.contains("Identification: 4711 12 3 99"), qPrintable(header));
        QVERIFY2(header.contains("Working times: 1234.5 600 300 200 134.5"), qPrintable(header));
        QVERIFY2(header.contains("Faults at start: 3 E03 Rail pressure low"), qPrintable(header));
        QVERIFY2(header.contains("Statistics: polls=5"), qPrintable(header));
        // The window is sized and shown before FitAll so the trace area has real pixels for
        // clickAt to aim at.
        form->resize(1000, 700);
        QVERIFY(QTest::qWaitForWindowExposed(form));
        form->Strips->FitAll();

        clickAt(form, 100, Qt::LeftButton);
        clickAt(form, 300, Qt::RightButton);
        QTableWidget* table = form->CursorTable;
        QCOMPARE(table->rowCount(), 2);
        // Channel, A, B, delta, min, max, mean.
        const QStringList rpm = {"rpm_x [1/min]", "810", "820", "10", "810", "1500", "1043.333"};
        const QStringList ect = {"ect [\u00B0C]", "21", "23.5", "2.5", "21", "23.5", "22.16667"};
        for (int k = 0; k < rpm.size(); ++k) {
            QCOMPARE(Cell(table, 0, k), rpm[k]);
            QCOMPARE(Cell(table, 1, k), ect[k]);
        }
        // Times are in seconds with three decimals, and Δt is B minus A: 0.300 - 0.100 = 0.200.
        QCOMPARE(form->CursorTimes->text(), QString("A 0.100 s   B 0.300 s   \u0394t 0.200 s"));
        QVERIFY(messages_.isEmpty());
    }

    void keysZoomPanAndFit() {
        TRecordingForm* form = open(SmallFile);
        QVERIFY(form);
        QVERIFY(QTest::qWaitForWindowExposed(form));
        TTraceStrips* strips = form->Strips;
        strips->setFocus();
        // Width of the view at first, before any key, against which zoom in and out are measured.
        const double whole = strips->ViewEnd() - strips->ViewStart();
        QTest::keyClick(strips, Qt::Key_Plus);
        QVERIFY(strips->ViewEnd() - strips->ViewStart() < whole);
        const double zoomed = strips->ViewEnd() - strips->ViewStart();
        // Home moves the view to the start without changing its width, and Right then pans it
        // forward.
        QTest::keyClick(strips, Qt::Key_Home);
        QCOMPARE(strips->ViewStart(), 0.0);
        QTest::keyClick(strips, Qt::Key_Right);
        QVERIFY(strips->ViewStart() > 0);
        QTest::keyClick(strips, Qt::Key_End);
        QCOMPARE(strips->ViewEnd(), 401.0);
        // End moves the view to the end of the data while keeping the zoomed width.
        QCOMPARE(strips->ViewEnd() - strips->ViewStart(), zoomed);
        QTest::keyClick(strips, Qt::Key_Minus);
        QVERIFY(strips->ViewEnd() - strips->ViewStart() > zoomed);
        // A double click fits the whole recording again.
        QTest::mouseDClick(strips, Qt::LeftButton, {}, strips->rect().center());
        QCOMPARE(strips->ViewStart(), 0.0);
        QVERIFY(strips->ViewEnd() >= 400);
        // Esc closes the window from the strips.
        QPointer<TRecordingForm> guard = form;
        QTest::keyClick(strips, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
    }

    void badFilesGiveOneMessage_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<QString>("message");
        QTest::newRow("bad lines are skipped by number")
            << QByteArray("ms,a [x],b [y]\n0,1,2\n10,1\n20,x,2\n30,1,2,3\n40,5,6\n50,7") << true
            << "Recording: Skipped 4 lines of 7:\nline 3: too few fields (2 of 3)\n"
               "line 4: field 2 is not a number\nline 5: too many fields (4 of 3)\n"
               "line 7: cut short: the file ends inside it";
        QTest::newRow("empty") << QByteArray() << false << "The file is empty.";
        // The length is given explicitly so the zero bytes stay in the array; without it the data
        // would stop at the first zero.
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << false
                                << "line 1 is not the header line";
        // A single line of 300000 bytes, over the 65536-byte line limit named in the message.
        QTest::newRow("one enormous line")
            << QByteArray(300000, 'a') << false << "line 1 is longer than 65536 bytes.";
        QTest::newRow("newer format")
            << QByteArray("# quenbor recording 7\nms,a [x]\n0,1\n") << false << "format version 7";
    }

    void badFilesGiveOneMessage() {
        QFETCH(QByteArray, content);
        QFETCH(bool, loads);
        QFETCH(QString, message);
        TRecordingForm* form = open(content.toStdString());
        QCOMPARE(form != nullptr, loads);
        // Exactly one message whether the file loads or is refused: several bad lines are reported
        // together, not one box each.
        QCOMPARE(messages_.size(), 1);
        QVERIFY2(messages_[0].contains(message), qPrintable(messages_[0]));
        if (loads)
            QCOMPARE(form->Recording()->data.Size(), 2u);
    }

    void aFolderIsRefusedWithoutHanging() {
        // A folder whose name looks like a recording: the load must finish with failure and a
        // message rather than wait forever.
        std::filesystem::create_directory(dir_->file("folder.csv"));
        QPointer<TRecordingForm> form =
            OpenRecordingWindow(QString::fromStdString(dir_->file("folder.csv")), nullptr);
        QSignalSpy done(form.data(), &TRecordingForm::LoadFinished);
        QVERIFY(done.wait(LoadWaitMs));
        QCOMPARE(done.first().first().toBool(), false);
        QCOMPARE(messages_.size(), 1);
        QVERIFY2(messages_[0].contains("The file cannot be read"), qPrintable(messages_[0]));
    }

    void closingWhileReadingStopsTheReader() {
        // 300000 lines so the read is still under way when the window is closed at once below.
        std::string big = "ms,a [x],b [y]\n";
        for (int i = 0; i < 300000; ++i)
            big += std::to_string(i * 5) + ",803.5,-12.25\n";
        WriteFile(dir_->file("big.csv"), big);
        QPointer<TRecordingForm> form =
            OpenRecordingWindow(QString::fromStdString(dir_->file("big.csv")), nullptr);
        // Closing during the read must delete the form and report nothing, not even a failed load.
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!form);
        QVERIFY(messages_.isEmpty());
    }

    void savesTheViewAsPng() {
        // 10 s at 5 ms, flat but for one poll: more samples than columns.
        std::string dense = "ms,rpm_x [1/min],ect [x]\n";
        // 2000 samples, 0 to 9995 ms, all flat but i = 1234, which puts the spike at 6170 ms.
        for (int i = 0; i < 2000; ++i)
            dense += std::to_string(i * 5) + (i == 1234 ? ",1500,20\n" : ",800,20\n");
        TRecordingForm* form = open(dense);
        QVERIFY(form);
        form->resize(1000, 700);
        QVERIFY(QTest::qWaitForWindowExposed(form));
        const QString path = QString::fromStdString(dir_->file("view.png"));
        QVERIFY(form->SaveViewPng(path));
        QImage image(path);
        // The saved image has the size of the strips widget, not of the whole window.
        QCOMPARE(image.size(), form->Strips->size());
        // The spike: the first strip's column there is drawn from the
        // baseline to the top of its range.
        TTraceStrips* strips = form->Strips;
        const QRect trace = strips->TraceArea(image.rect());
        // Pixel column of the spike, found the same way clickAt maps a time to x.
        const int x = trace.left() +
                      static_cast<int>((1234 * 5 - strips->ViewStart()) /
                                       (strips->ViewEnd() - strips->ViewStart()) * trace.width());
        // Two channels share the trace area, so the first strip is its upper half.
        const int stripHeight = trace.height() / 2;
        int traced = 0;
        // Columns x-1 to x+1 are searched so that rounding of the spike's column cannot miss it;
        // more than half the strip's rows must be coloured.
        for (int y = trace.top(); y < trace.top() + stripHeight; ++y)
            for (int dx = -1; dx <= 1; ++dx)
                if (image.pixelColor(x + dx, y) == striplayout::TraceColour) {
                    ++traced;
                    break;
                }
        QVERIFY2(traced > stripHeight / 2, qPrintable(QString::number(traced)));
    }

    void savesTheSpanBetweenTheCursors() {
        TRecordingForm* form = open(SmallFile);
        QVERIFY(form);
        const QString path = QString::fromStdString(dir_->file("span.csv"));
        // Without both cursors set nothing is written and the call reports failure.
        QVERIFY(!form->SaveCursorSpan(path)); // no cursors yet
        // The cursors are set in reverse order, yet the span comes out as 100..300, with the
        // header lines, a cut line, the mark at 150 inside it, and the end line kept.
        form->Strips->SetCursor(0, 300);
        form->Strips->SetCursor(1, 100);
        QVERIFY(form->SaveCursorSpan(path));
        std::ifstream in(path.toStdString());
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        QVERIFY2(text.find("# ident 4711 12 3 99\n# times 1234.5 600 300 200 134.5\n"
                           "# fault 3 E03 Rail pressure low\n"
                           "# cut 100 300\nms,rpm_x [1/min],ect [\xC2\xB0"
                           "C]\n100,810,21\n"
                           "# mark 1 150 injector check\n200,1500,22\n300,820,23.5\n"
                           "# end polls=5") != std::string::npos,
                 text.c_str());
    }

    void printsOnePageWithTheHeader() {
        TRecordingForm* form = open(SmallFile);
        QVERIFY(form);
        const QString pdf = QString::fromStdString(dir_->file("page.pdf"));
        {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setPageOrientation(QPageLayout::Landscape);
            form->PrintTo(printer);
        }
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("%PDF"));
        // Page objects are counted with each separator that may follow; "/Type /Pages" is not
        // matched because an 's' follows there.
        QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") +
                     bytes.count("/Type /Page "),
                 1);
        const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
        if (pdftotext.isEmpty())
            QSKIP("pdftotext is not installed: the page's text is not checked");
        QProcess p;
        p.start(pdftotext, {"-layout", pdf, "-"});
        QVERIFY(p.waitForFinished(LoadWaitMs));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(text.contains("Identification: 4711 12 3 99"), qPrintable(text));
        QVERIFY2(text.contains("rpm_x"), qPrintable(text));
        // pdftotext ends each page with a form feed, so one form feed means one page.
        QCOMPARE(text.count('\f'), 1);
    }

    void theMainWindowOpensTheDialogInRecordings() {
        std::filesystem::create_directory(dir_->file("recordings"));
        auto* main = new TMainForm(nullptr);
        QAction* open = main->findChild<QAction*>("OpenRecordingMenu");
        QVERIFY(open);
        QCOMPARE(open->text(), QString("Open recording\u2026"));
        QCOMPARE(open->shortcut(), QKeySequence(Qt::Key_F7));
        QVERIFY(main->actions().contains(open));
        QCOMPARE(main->contextMenuPolicy(), Qt::ActionsContextMenu);
        QString shownFolder;
        // Runs inside the modal loop of the file dialog that trigger() opens, notes its folder and
        // rejects it so trigger() returns; with no dialog the folder stays empty and the
        // comparison fails.
        QTimer::singleShot(0, [&shownFolder] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            shownFolder = dialog->directory().absolutePath();
            dialog->reject();
        });
        open->trigger();
        QCOMPARE(shownFolder,
                 QDir(QString::fromStdString(dir_->file("recordings"))).absolutePath());
    }

    void theCommandLineNamesTheFiles_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("files");
        // The first argument is the program name and never a file.
        QTest::newRow("none") << QStringList{"quenbor"} << QStringList{};
        QTest::newRow("one file") << QStringList{"quenbor", "run.csv"} << QStringList{"run.csv"};
        // "--folder" and the value after it are options, not files.
        QTest::newRow("with --folder DIR")
            << QStringList{"quenbor", "--folder", "bench", "run.csv"} << QStringList{"run.csv"};
        QTest::newRow("two files")
            << QStringList{"quenbor", "a.csv", "b.csv"} << QStringList{"a.csv", "b.csv"};
    }

    void theCommandLineNamesTheFiles() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, files);
        QCOMPARE(RecordingArguments(arguments), files);
    }

    void theCommandLineOpensTheFileOverTheMainWindow() {
        WriteFile(dir_->file("run.csv"), SmallFile);
        auto* main = new QWidget;
        // A relative name is taken from the folder the program was started
        // from, wherever --folder has moved it since.
        OpenRecordingArguments({"quenbor", "run.csv"}, QString::fromStdString(dir_->path()), main);
        // The form is created as a child of main, so it is found there once it exists; it still
        // opens as a window of its own.
        QTRY_VERIFY_WITH_TIMEOUT(main->findChild<TRecordingForm*>(), LoadWaitMs);
        TRecordingForm* form = main->findChild<TRecordingForm*>();
        QTRY_VERIFY_WITH_TIMEOUT(form->Loaded(), LoadWaitMs);
        QVERIFY(form->isWindow());
    }
};

QTEST_MAIN(TestRecordingForm)
#include "tst_recordingform.moc"
