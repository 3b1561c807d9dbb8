#pragma once

#include "trace/Recording.h"

#include <QString>
#include <QWidget>
#include <memory>

class QLabel;
class QPainter;
class QPlainTextEdit;
class QPrinter;
class QProgressBar;
class QPushButton;
class QTableWidget;
class TRecordingLoader;
class TTraceOverview;
class TTraceStrips;

// The "Recording" window: a recording file shown as strips over one time
// axis with an overview of the whole file under them, the file's `#` lines
// as a header panel, two cursors with their readings per channel, and the
// ways out: a PNG of the view, the span between the cursors as CSV, and a
// printed page. It needs no port and no block; it is not modal and deletes
// itself when closed.
class TRecordingForm : public QWidget {
    Q_OBJECT
public:
    explicit TRecordingForm(QWidget* owner = nullptr);
    ~TRecordingForm() override;

    // Starts reading the file; the window fills as it reads.
    void Open(const QString& path);
    bool Loaded() const { return recording_ != nullptr; }
    const TRecording* Recording() const { return recording_.get(); }
    QString FilePath() const { return path_; }

    // The ways out, without dialogs; false when the file cannot be written.
    bool SaveViewPng(const QString& path);
    bool SaveCursorSpan(const QString& path);
    // One page: the file's name, the header panel, the cursors, the strips.
    void PrintTo(QPrinter& printer);

    TTraceStrips* Strips = nullptr;
    TTraceOverview* Overview = nullptr;
    QPlainTextEdit* HeaderPanel = nullptr;
    QProgressBar* LoadProgress = nullptr;
    QLabel* LoadMessage = nullptr;
    QLabel* CursorTimes = nullptr;
    QTableWidget* CursorTable = nullptr;
    QPushButton* PngButton = nullptr;
    QPushButton* CsvButton = nullptr;
    QPushButton* PrintButton = nullptr;

signals:
    // The file is read (true) or was refused (false).
    void LoadFinished(bool loaded);

public slots:
    void ExportPng();
    void ExportCsv();
    void Print();

private:
    void Build();
    void LoadDone(std::shared_ptr<TRecording> recording, const TLoadReport& report);
    void FillHeader();
    void UpdateCursors();
    void RenderPage(QPainter& p, const QRect& page);
    QString SuggestedPath(const char* suffix) const;

    QString path_;
    std::shared_ptr<TRecording> recording_;
    TRecordingLoader* loader_ = nullptr;
};

// Opens a "Recording" window for the file, over `owner`'s window.
TRecordingForm* OpenRecordingWindow(const QString& path, QWidget* owner);
// Asks for a file, starting in the recordings folder beside the store
// file (the current folder), and opens it.
void ChooseAndOpenRecording(QWidget* owner);
