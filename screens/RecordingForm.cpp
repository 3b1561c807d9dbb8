/*
 * Builds and runs the recording window. The constructor lays out the header panel, the strips, the
 * overview, the load progress, the cursor table and the export buttons. Open then hands the file
 * to a TRecordingLoader, whose part callback feeds the progress bar and the overview while the
 * file is read. When the loader reports done, LoadDone does one of two things: it shows the
 * refusal and closes the window, or it puts the recording into the strips and overview, fills the
 * header and cursor table and enables the export buttons. From then on, every cursor move in the
 * strips reruns UpdateCursors.
 */
#include "screens/RecordingForm.h"

#include "screens/ErrorBox.h"
#include "screens/KeyPreview.h"
#include "screens/RecordingLoader.h"
#include "screens/RecordingTexts.h"
#include "screens/TraceOverview.h"
#include "screens/TraceStrips.h"
#include "screens/TraceText.h"
#include "trace/CursorStats.h"
#include "trace/RecordingHeader.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The starting window size; the constructor shrinks it to the screen's available area when that is
// smaller.
constexpr int WindowWidth = 1200;
constexpr int WindowHeight = 820;
constexpr int HeaderPanelHeight = 96;
constexpr int CursorTableHeight = 170;
// The progress bar counts in thousandths, so a loader share of 0.25 shows as the value 250.
constexpr int ProgressSteps = 1000;
// Only the strips carry stretch in the traces column, so extra height goes to them and not to the
// overview or the progress bar.
constexpr int StripsStretch = 5;

// The cursor table's column order; ColumnCount stays last so that it counts the columns and sizes
// the cell array in UpdateCursors.
enum CursorColumn { ChannelCol, ACol, BCol, DeltaCol, MinCol, MaxCol, MeanCol, ColumnCount };

} // namespace

TRecordingForm::TRecordingForm(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName("RecordingForm");
    // The window frees itself when closed, so a caller must not use its pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(rectexts::Caption);
    // Without a screen, the fixed size is used as it is.
    const QSize room = screen() ? screen()->availableSize() : QSize(WindowWidth, WindowHeight);
    resize(std::min(WindowWidth, room.width()), std::min(WindowHeight, room.height()));
    Build();
    // Escape closes the window; any other key returns false.
    InstallKeyPreview(this, [this](int key) {
        if (key != Qt::Key_Escape)
            return false;
        close();
        return true;
    });
}

TRecordingForm::~TRecordingForm() = default;

void TRecordingForm::Build() {
    HeaderPanel = new QPlainTextEdit(this);
    HeaderPanel->setObjectName("HeaderPanel");
    HeaderPanel->setReadOnly(true);
    HeaderPanel->setFocusPolicy(Qt::ClickFocus);
    // The splitter can shrink the header panel to half its starting height, but no further.
    HeaderPanel->setMinimumHeight(HeaderPanelHeight / 2);

    Strips = new TTraceStrips(this);
    Strips->SetInteractive(true);
    Overview = new TTraceOverview(this);
    LoadProgress = new QProgressBar(this);
    LoadProgress->setObjectName("LoadProgress");
    LoadProgress->setRange(0, ProgressSteps);
    LoadProgress->setFormat(rectexts::Loading);
    LoadMessage = new QLabel(this);
    LoadMessage->setObjectName("LoadMessage");
    LoadMessage->setWordWrap(true);
    LoadMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LoadMessage->hide();

    CursorTimes = new QLabel(rectexts::CursorHint, this);
    CursorTimes->setObjectName("CursorTimes");
    CursorTable = new QTableWidget(0, ColumnCount, this);
    CursorTable->setObjectName("CursorTable");
    CursorTable->setHorizontalHeaderLabels(
        {rectexts::ChannelColumn, rectexts::AColumn, rectexts::BColumn, rectexts::DeltaColumn,
         rectexts::MinColumn, rectexts::MaxColumn, rectexts::MeanColumn});
    CursorTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CursorTable->verticalHeader()->hide();
    CursorTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    CursorTable->setFocusPolicy(Qt::ClickFocus);

    // Each export button starts disabled until LoadDone enables it, and takes no focus so that
    // keys stay with the strips. Its shortcut clicks the button, so while the button is disabled
    // the key does nothing.
    auto button = [this](const char* name, const char* text, QKeySequence key,
                         void (TRecordingForm::*slot)()) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setFocusPolicy(Qt::NoFocus);
        b->setEnabled(false);
        connect(b, &QPushButton::clicked, this, slot);
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, b, &QPushButton::click);
        return b;
    };
    PngButton = button("PngButton", rectexts::PngButton, QKeySequence(Qt::CTRL | Qt::Key_S),
                       &TRecordingForm::ExportPng);
    CsvButton = button("CsvButton", rectexts::CsvButton, QKeySequence(Qt::CTRL | Qt::Key_E),
                       &TRecordingForm::ExportCsv);
    PrintButton =
        button("PrintButton", rectexts::PrintButton, QKeySequence::Print, &TRecordingForm::Print);
    // The fit button is not in the disabled set; it works even before a recording is loaded.
    auto* fit = new QPushButton(rectexts::FitButton, this);
    fit->setObjectName("FitButton");
    fit->setFocusPolicy(Qt::NoFocus);
    connect(fit, &QPushButton::clicked, Strips, &TTraceStrips::FitAll);

    auto* traces = new QWidget(this);
    auto* traceLayout = new QVBoxLayout(traces);
    traceLayout->setContentsMargins(0, 0, 0, 0);
    traceLayout->setSpacing(2);
    traceLayout->addWidget(Strips, StripsStretch);
    traceLayout->addWidget(Overview);
    traceLayout->addWidget(LoadProgress);

    auto* cursors = new QWidget(this);
    auto* cursorLayout = new QVBoxLayout(cursors);
    cursorLayout->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->addWidget(CursorTimes, 1);
    for (QPushButton* b : {fit, PngButton, CsvButton, PrintButton})
        row->addWidget(b);
    cursorLayout->addLayout(row);
    cursorLayout->addWidget(CursorTable);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(HeaderPanel);
    splitter->addWidget(traces);
    splitter->addWidget(cursors);
    // Only the traces pane grows or shrinks when the window is resized.
    splitter->setStretchFactor(1, 1);
    // The starting heights are 96 for the header, 170 for the cursors, and the rest, 820 - 96 -
    // 170 = 554, for the traces.
    splitter->setSizes({HeaderPanelHeight, WindowHeight - HeaderPanelHeight - CursorTableHeight,
                        CursorTableHeight});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LoadMessage);
    layout->addWidget(splitter, 1);

    // The overview follows the strips' view. A click in the overview recentres the strips on that
    // time and keeps the span: a 10000 ms view centred on 50000 becomes 45000..55000.
    connect(Strips, &TTraceStrips::ViewChanged, Overview, &TTraceOverview::SetView);
    connect(Strips, &TTraceStrips::CursorChanged, this, [this] { UpdateCursors(); });
    connect(Overview, &TTraceOverview::CentreRequested, this, [this](double ms) {
        const double half = (Strips->ViewEnd() - Strips->ViewStart()) / 2;
        Strips->SetView(ms - half, ms + half);
    });
}

void TRecordingForm::Open(const QString& path) {
    path_ = path;
    setWindowTitle(QString(rectexts::Caption) + rectexts::CaptionSeparator +
                   QFileInfo(path).fileName());
    HeaderPanel->setPlainText(QDir::toNativeSeparators(path));
    // The loader posts both callbacks from its worker as queued calls, so they run on this
    // window's thread.
    loader_ = new TRecordingLoader(this);
    loader_->Start(
        path,
        [this](double share, TTraceOverview::LoadingPart part) {
            // Each part moves the progress bar on and adds a min/max slice to the overview, so the
            // overview draws the file as it is read.
            LoadProgress->setValue(static_cast<int>(share * ProgressSteps));
            Overview->AddLoadingPart(std::move(part));
        },
        [this](std::shared_ptr<TRecording> recording, TLoadReport report) {
            LoadDone(std::move(recording), report);
        });
}

void TRecordingForm::LoadDone(std::shared_ptr<TRecording> recording, const TLoadReport& report) {
    LoadProgress->hide();
    // This runs as the loader's own event: it goes once the event is done.
    loader_->deleteLater();
    loader_ = nullptr;
    // For a refused file, the reason shows in the window and in a message box, LoadFinished(false)
    // is emitted, and then the window closes and frees itself.
    if (report.refused) {
        const QString text =
            QDir::toNativeSeparators(path_) + "\n" + QString::fromStdString(report.reason);
        LoadMessage->setText(text);
        LoadMessage->show();
        emit LoadFinished(false);
        ShowErrorMessage(text.toUtf8().constData(), rectexts::MessageCaption);
        close();
        return;
    }
    recording_ = std::move(recording);
    std::vector<QString> names;
    std::vector<QString> units;
    // Each column name is split into the name and unit texts the strips show; the cursor table
    // keeps the full column name.
    for (const std::string& column : recording_->names) {
        QString name;
        QString unit;
        SplitColumnName(QString::fromStdString(column), name, unit);
        names.push_back(name);
        units.push_back(unit);
    }
    // The strips and the overview hold pointers into recording_->data, and recording_ keeps that
    // data alive for as long as the window lives.
    Strips->SetTrace(&recording_->data, names, units);
    Overview->SetTrace(&recording_->data);
    Overview->SetView(Strips->ViewStart(), Strips->ViewEnd());
    FillHeader();
    UpdateCursors();
    for (QPushButton* b : {PngButton, CsvButton, PrintButton})
        b->setEnabled(true);
    Strips->setFocus();
    // Skipped lines do not refuse the file: LoadFinished(true) is emitted first, and only then
    // does the skipped-lines text show in the window and in a message box.
    const std::string skipped = SkippedLinesText(report);
    emit LoadFinished(true);
    if (!skipped.empty()) {
        LoadMessage->setText(QString::fromStdString(skipped));
        LoadMessage->show();
        ShowErrorMessage(skipped.c_str(), rectexts::MessageCaption);
    }
}

void TRecordingForm::FillHeader() {
    const TTraceData& data = recording_->data;
    // The first line gives the file name, the row count and the first..last time; the recording's
    // header groups follow; trimming drops the trailing line breaks.
    QString text =
        QString("%1: %2, %3 %4, %5 .. %6\n")
            .arg(rectexts::FileGroup, QFileInfo(path_).fileName())
            .arg(data.Size())
            .arg(rectexts::RowsWord, TraceTimeText(data.FirstMs()), TraceTimeText(data.LastMs()));
    text += QString::fromStdString(HeaderText(HeaderGroups(*recording_)));
    HeaderPanel->setPlainText(text.trimmed());
}

void TRecordingForm::UpdateCursors() {
    // Before a recording has loaded there is nothing to show, so cursor moves are ignored.
    if (!recording_)
        return;
    const TTraceData& data = recording_->data;
    const std::optional<double> a = Strips->Cursor(0);
    const std::optional<double> b = Strips->Cursor(1);
    // The table is rebuilt in full on each call: one row per channel, with every cell replaced.
    CursorTable->setRowCount(static_cast<int>(data.ChannelCount()));
    QString times = rectexts::CursorHint;
    for (std::size_t c = 0; c < data.ChannelCount(); ++c) {
        QString cells[ColumnCount];
        cells[ChannelCol] = QString::fromStdString(recording_->names[c]);
        TCursorStats s;
        // With one cursor, its time stands in for the missing one, so CursorStats always gets a
        // pair: with only A at 1200 ms it is asked for 1200..1200, and only the A column is
        // filled. The delta needs both cursors, and min, max and mean also need at least one
        // sample between them. When CursorStats fails, the row keeps only the channel name.
        if ((a || b) && CursorStats(data, c, a.value_or(*b), b.value_or(*a), s)) {
            if (a) {
                cells[ACol] = TraceValueText(s.valueA);
                // The times text is rebuilt for each channel where CursorStats succeeds, so the
                // label ends with the last such channel's times; when no channel succeeds, it
                // keeps the hint.
                times = "A " + TraceTimeText(s.msA);
            }
            if (b) {
                cells[BCol] = TraceValueText(s.valueB);
                times = (a ? times + "   " : QString()) + "B " + TraceTimeText(s.msB);
            }
            if (a && b) {
                cells[DeltaCol] = TraceValueText(s.deltaValue);
                times += QString("   %1 %2").arg(rectexts::DeltaT, TraceTimeText(s.deltaMs));
                if (s.count > 0) {
                    cells[MinCol] = TraceValueText(s.min);
                    cells[MaxCol] = TraceValueText(s.max);
                    cells[MeanCol] = TraceValueText(s.mean);
                }
            }
        }
        for (int k = 0; k < ColumnCount; ++k) {
            auto* item = new QTableWidgetItem(cells[k]);
            if (k != ChannelCol)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            CursorTable->setItem(static_cast<int>(c), k, item);
        }
    }
    CursorTimes->setText(times);
}

TRecordingForm* OpenRecordingWindow(const QString& path, QWidget* owner) {
    // The window is shown before Open so that it fills on screen while the loader reads.
    auto* form = new TRecordingForm(owner);
    form->show();
    form->Open(path);
    return form;
}

void ChooseAndOpenRecording(QWidget* owner) {
    // The dialog starts in the recordings folder under the current folder when that exists, and in
    // the current folder otherwise; a cancelled dialog gives an empty path, and nothing opens.
    QDir start = QDir::current();
    if (start.exists(rectexts::RecordingsFolder))
        start.cd(rectexts::RecordingsFolder);
    const QString path = QFileDialog::getOpenFileName(owner, rectexts::OpenDialogCaption,
                                                      start.path(), rectexts::OpenDialogFilter);
    if (!path.isEmpty())
        OpenRecordingWindow(path, owner);
}
