#include "screens/LiveRecording.h"

#include "link/CPDrv.h"
#include "platform/RecordClock.h"
#include "record/BlockState.h"
#include "record/RecordRow.h"
#include "record/RecordingFile.h"
#include "screens/BlockDataForm.h"
#include "screens/ErrorBox.h"
#include "screens/OscilloscopeForm.h"
#include "settings/ChannelSlots.h"
#include "settings/ReceiveSettings.h"

#include <QAction>
#include <QInputDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <chrono>

namespace {

namespace texts {
constexpr const char* Record = "Record to file";
constexpr const char* Mark = "Mark";
constexpr const char* MarkWithNote = "Mark with a note\u2026";
constexpr const char* NoteLabel = "Note:";
// "Receive — recording 00:01:23, 2 marks"
constexpr const char* Recording = "%1 \u2014 recording %2:%3:%4, %5 %6";
constexpr const char* OneMark = "mark";
constexpr const char* Marks = "marks";
constexpr const char* Failure = "The recording cannot be written to %1: %2.";
constexpr const char* Program = "quenbor";
} // namespace texts

constexpr int MsPerSecond = 1000;
constexpr int CaptionIntervalMs = MsPerSecond;
constexpr int SecondsPerMinute = 60;
constexpr int MinutesPerHour = 60;
constexpr int NsPerUs = 1000;
// How long closing the window waits for the file's last lines; a disk that
// takes longer is left to the writer, which still ends the file.
constexpr int CloseWaitMs = 10000;

QString TwoDigits(qint64 value) {
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

} // namespace

TLiveRecording::TLiveRecording(TBlockDataForm& window) : QObject(&window), window_(window) {
    setObjectName("LiveRecording");
    auto action = [this](const char* text, const QKeySequence& key, auto slot) {
        auto* a = new QAction(QString::fromUtf8(text), this);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    RecordAction =
        action(texts::Record, QKeySequence(Qt::CTRL | Qt::Key_R), &TLiveRecording::ToggleRecording);
    RecordAction->setObjectName("RecordAction");
    RecordAction->setCheckable(true);
    MarkAction = action(texts::Mark, QKeySequence(Qt::CTRL | Qt::Key_M), &TLiveRecording::SetMark);
    MarkAction->setObjectName("MarkAction");
    MarkNoteAction = action(texts::MarkWithNote, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M),
                            &TLiveRecording::SetMarkWithNote);
    MarkNoteAction->setObjectName("MarkNoteAction");

    captionTimer_ = new QTimer(this);
    captionTimer_->setInterval(CaptionIntervalMs);
    connect(captionTimer_, &QTimer::timeout, this, [this] {
        CheckFailure();
        ShowCaption();
    });

    connect(&window, &TBlockDataForm::PollingStarted, this, &TLiveRecording::PollingStarted);
    connect(&window, &TBlockDataForm::Polled, this, &TLiveRecording::Polled);
    connect(&window, &TBlockDataForm::PollingStopped, this, &TLiveRecording::PollingStopped);
    ShowState();
}

TLiveRecording::~TLiveRecording() {
    // Destroyed while polling (the program ends with the window open): the
    // file gets its "# end" line, without talking to the block or the
    // window any more.
    if (Recording())
        EndFile(false);
    recorder_.reset();
}

QList<QAction*> TLiveRecording::Actions() const {
    return {RecordAction, MarkAction, MarkNoteAction};
}

bool TLiveRecording::Recording() const {
    return recorder_ && recorder_->Recording();
}

void TLiveRecording::PollingStarted() {
    channels_ = ChannelDefs(ReceiveSettings.ChannelCount);
    periodMs_ = InputPeriods[ReceiveSettings.PeriodIndex];
    recorder_ = std::make_unique<TRecorder>(channels_);
    // The writer's thread tells of a failure; the window's thread shows it.
    recorder_->SetFailureNotice([this] {
        QMetaObject::invokeMethod(this, &TLiveRecording::CheckFailure, Qt::QueuedConnection);
    });
    clock_.start();
    lastPollMs_ = 0;
    lostFromMs_ = -1;
    lastPollNs_ = -1;
    ShowState();
}

void TLiveRecording::Polled(const TLivePoll& poll) {
    if (!recorder_)
        return; // a tick that was under way when polling stopped
    lastPollMs_ = poll.Ms;
    if (recorder_->Recording()) {
        const int64_t ns = clock_.nsecsElapsed();
        if (lastPollNs_ >= 0)
            cycles_.Add(std::chrono::microseconds((ns - lastPollNs_) / NsPerUs));
        lastPollNs_ = ns;
        ++polls_;
        failed_ += poll.Outcome != TLinkOutcome::Answered;
        retries_ += std::max(0, window_.Link.LastTries - 1);
    }
    if (poll.Answered) {
        // The block answers again: where it did not is a gap, never old values.
        if (lostFromMs_ >= 0)
            recorder_->Gap(lostFromMs_, poll.Ms, lostReason_);
        lostFromMs_ = -1;
        recorder_->Add(MakeRecordRow(poll.Ms, *poll.Reply, channels_));
    } else if (lostFromMs_ < 0 && poll.Outcome != TLinkOutcome::Busy) {
        lostFromMs_ = poll.Ms;
        lostReason_ = poll.Reason;
    }
}

void TLiveRecording::PollingStopped() {
    if (!recorder_)
        return;
    if (recorder_->Recording()) {
        StopRecording(true);
        recorder_->WaitWritten(CloseWaitMs);
    }
    CheckFailure();
    recorder_.reset();
    ShowState();
}

void TLiveRecording::ToggleRecording() {
    if (Recording())
        StopRecording(true);
    else
        StartRecording();
    ShowState();
}

TBlockExchange TLiveRecording::LinkExchange() const {
    TBlockLink& link = window_.Link;
    return [&link](const TCommand& command) { return !link.PortLost() && link.Exchange(command); };
}

bool TLiveRecording::LinkUp() const {
    return lostFromMs_ < 0 && !window_.Link.PortLost();
}

void TLiveRecording::StartRecording() {
    if (!recorder_)
        return; // not polling
    const int64_t nowMs = clock_.elapsed();
    const platform::TLocalTime now = platform::LocalTimeNow();
    TRecordFailure failure;
    std::unique_ptr<platform::TRecordFile> file =
        fileMaker_ ? fileMaker_(failure) : CreateRecording(RecordingsFolder, now, failure);
    if (!file) {
        Report(failure);
        return;
    }
    fileName_ = file->Name();

    TRecordStart start;
    start.Program = std::string(texts::Program) + " " + ProgramVersion;
    start.Start = now;
    const auto* port = dynamic_cast<const TCommPortDriver*>(window_.Link.PortDriver());
    start.Port = PortDescription(port ? port->PortName() : std::string());
    start.PeriodMs = periodMs_;
    // Between two polls, through the window's own link, as the information
    // and errors windows read them; not while the block is not answering.
    if (LinkUp())
        start.Block = ReadBlockState(LinkExchange());

    polls_ = 0;
    failed_ = 0;
    retries_ = 0;
    cycles_ = TCycleTimes();
    lastPollNs_ = -1;
    recorder_->Start(std::move(file), start, nowMs);
    recordingFor_.start();
    caption_ = window_.windowTitle();
    accessibleName_ = window_.accessibleName();
    captionTimer_->start();
}

void TLiveRecording::StopRecording(bool readFaults) {
    EndFile(readFaults);
    ShowOwnCaption();
}

// The "# end" line with the counts of the recording, and the stored faults
// when readFaults and the block answers.
void TLiveRecording::EndFile(bool readFaults) {
    TRecordEnd end;
    end.Polls = polls_;
    end.FailedExchanges = failed_;
    end.Retries = retries_;
    end.MedianMs = cycles_.NearestRankMs(MedianShare);
    end.P99Ms = cycles_.NearestRankMs(Percentile99Share);
    if (readFaults && LinkUp())
        end.FaultsRead = ReadStoredFaults(LinkExchange(), end.Faults);
    // Stopped while the block does not answer: the file says so up to now,
    // and a later recording's gap begins here.
    if (lostFromMs_ >= 0) {
        const int64_t nowMs = std::max<int64_t>(clock_.elapsed(), lastPollMs_);
        recorder_->Gap(lostFromMs_, nowMs, lostReason_);
        lostFromMs_ = nowMs;
    }
    recorder_->Stop(end);
}

void TLiveRecording::SetMark() {
    if (Recording())
        AddMark(QString(), clock_.elapsed());
    ShowCaption();
}

void TLiveRecording::AddMark(const QString& note, int64_t ms) {
    recorder_->Mark(note.toStdString(), ms);
    // The oscilloscope, when open, draws the mark too, with its number.
    if (TOscilloscopeForm* scope = OscilloscopeOf(&window_))
        scope->AddMark(ms, recorder_->Marks(), note);
}

void TLiveRecording::SetMarkWithNote() {
    if (!Recording())
        return;
    // The mark is where the key was pressed, not where the note was done.
    const int64_t nowMs = clock_.elapsed();
    bool ok = false;
    const QString note =
        QInputDialog::getText(&window_, QString::fromUtf8(texts::Mark),
                              QString::fromUtf8(texts::NoteLabel), QLineEdit::Normal, {}, &ok);
    if (ok && Recording())
        AddMark(note, nowMs);
    ShowCaption();
}

void TLiveRecording::ShowCaption() {
    if (!Recording())
        return;
    const qint64 seconds = recordingFor_.elapsed() / MsPerSecond;
    const int marks = recorder_->Marks();
    const QString text = QString::fromUtf8(texts::Recording)
                             .arg(caption_)
                             .arg(TwoDigits(seconds / (SecondsPerMinute * MinutesPerHour)))
                             .arg(TwoDigits(seconds / SecondsPerMinute % MinutesPerHour))
                             .arg(TwoDigits(seconds % SecondsPerMinute))
                             .arg(marks)
                             .arg(QString::fromUtf8(marks == 1 ? texts::OneMark : texts::Marks));
    window_.setWindowTitle(text);
    window_.setAccessibleName(text);
}

void TLiveRecording::ShowOwnCaption() {
    captionTimer_->stop();
    window_.setWindowTitle(caption_);
    window_.setAccessibleName(accessibleName_);
}

// The actions as the recording stands: marks only while recording.
void TLiveRecording::ShowState() {
    const bool recording = Recording();
    RecordAction->setEnabled(recorder_ != nullptr);
    RecordAction->setChecked(recording);
    MarkAction->setEnabled(recording);
    MarkNoteAction->setEnabled(recording);
    ShowCaption();
}

void TLiveRecording::CheckFailure() {
    TRecordFailure failure;
    if (!recorder_ || !recorder_->TakeFailure(failure))
        return;
    ShowOwnCaption();
    Report(failure);
}

void TLiveRecording::Report(const TRecordFailure& failure) {
    const QString text = QString::fromUtf8(texts::Failure)
                             .arg(QString::fromStdString(failure.File))
                             .arg(QString::fromStdString(failure.Reason));
    ShowErrorMessage(text.toUtf8().constData(), texts::Record);
    ShowState();
}
