#pragma once

#include "platform/RecordFile.h"
#include "record/BlockState.h"
#include "record/CycleTimes.h"
#include "record/Recorder.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QTimer;
class TBlockDataForm;
struct TLivePoll;

// Recording from the live data window. While the window polls, every
// answered poll goes to a recorder that keeps the last minute; Ctrl+R starts
// a recording at once into recordings/ (the minute before included, the
// block's identification, working times and stored faults read for its
// header) and stops it again; Ctrl+M sets a mark, Ctrl+Shift+M one with a
// note. While recording, the window's caption counts the time and the
// marks. A file that cannot be written ends the recording with one message
// box naming the file and the system's reason; polling goes on. Closing the
// window ends the recording with its "# end" line.
class TLiveRecording : public QObject {
    Q_OBJECT
public:
    explicit TLiveRecording(TBlockDataForm& window);
    ~TLiveRecording() override;

    QAction* RecordAction = nullptr;   // "Record to file", Ctrl+R
    QAction* MarkAction = nullptr;     // "Mark", Ctrl+M
    QAction* MarkNoteAction = nullptr; // "Mark with a note…", Ctrl+Shift+M
    // The three, in the order the context menu shows them.
    QList<QAction*> Actions() const;

    bool Recording() const;
    // The file of the recording under way, or of the last one.
    const std::string& FileName() const { return fileName_; }

    // Makes the file a new recording writes to; null with the failure when
    // it cannot. The default makes a new file in recordings/; a test may put
    // another file in its place.
    using TFileMaker = std::function<std::unique_ptr<platform::TRecordFile>(TRecordFailure&)>;
    void SetFileMaker(TFileMaker maker) { fileMaker_ = std::move(maker); }

public slots:
    // The window's polling: a recorder lives from its start to its stop.
    void PollingStarted();
    void Polled(const TLivePoll& poll);
    void PollingStopped();

    void ToggleRecording();
    void SetMark();
    void SetMarkWithNote();

private:
    // Marks the recording (and the open oscilloscope) at ms.
    void AddMark(const QString& note, int64_t ms);
    void StartRecording();
    void StopRecording(bool readFaults);
    void EndFile(bool readFaults);
    TBlockExchange LinkExchange() const;
    bool LinkUp() const;
    void ShowOwnCaption();
    void ShowCaption();
    void ShowState();
    void CheckFailure();
    void Report(const TRecordFailure& failure);

    TBlockDataForm& window_;
    std::unique_ptr<TRecorder> recorder_;
    TRecordChannels channels_;
    int periodMs_ = 0;
    TFileMaker fileMaker_;
    QTimer* captionTimer_ = nullptr;
    QString caption_;        // the window's own caption, put back when recording stops
    QString accessibleName_; // and its name for a screen reader

    // The polling, in the clock of the window's polls.
    QElapsedTimer clock_;
    int64_t lastPollMs_ = 0;
    int64_t lostFromMs_ = -1; // the first unanswered poll of a loss
    std::string lostReason_;
    int64_t lastPollNs_ = -1;

    // The recording under way.
    std::string fileName_;
    QElapsedTimer recordingFor_;
    long polls_ = 0;
    long failed_ = 0;
    long retries_ = 0;
    TCycleTimes cycles_;
};
