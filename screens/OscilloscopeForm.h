#pragma once

#include "trace/TraceData.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <iterator>
#include <string>

class QAction;
class QActionGroup;
class QLabel;
class TBlockDataForm;
class TTraceStrips;
struct TLivePoll;

// The "Oscilloscope" window: the live values as moving traces, one strip
// per active channel over one time axis, from every poll of the live data
// window (not only the ones its boxes show). It keeps the last 15 minutes
// at the fastest poll rate in memory; an unanswered poll starts a gap. It
// is a window of its own whose parent is the live data window: usable
// while that modal window is open, and closed with it. It never talks to
// the block: it only listens to the live data window's polls.
class TOscilloscopeForm : public QWidget {
    Q_OBJECT
public:
    // The spans keys 1 to 6 choose, in ms.
    static constexpr double Spans[] = {2000, 10000, 30000, 60000, 300000, 900000};
    static constexpr int SpanCount = static_cast<int>(std::size(Spans));

    explicit TOscilloscopeForm(TBlockDataForm& liveWindow);
    ~TOscilloscopeForm() override;

    const TTraceData& History() const { return history_; }
    double SpanMs() const;
    bool Paused() const;

    // Ctrl+S: a PNG in recordings/ (made when missing) named by the local
    // date and time; the path written, or empty (the failure was shown).
    QString SavePictureToRecordings();

    TTraceStrips* Strips = nullptr;
    QLabel* StatusLine = nullptr;

public slots:
    // One poll of the live data window, answered or not.
    void TakePoll(const TLivePoll& poll);
    // A numbered mark at a time on the clock of the live data window's polls
    // (TLivePoll::Ms), drawn as a vertical line.
    void AddMark(int64_t ms, long number, const QString& note = QString());
    void SetSpanIndex(int index);
    void SetPaused(bool paused);
    void GoLive();
    // Moves the view back (negative) or on by a share of the span; the
    // picture holds while it is not at the newest poll.
    void ScrollBy(double shareOfSpan);

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void Build();
    QAction* AddKey(const QString& text, const QKeySequence& key);
    void AskFixedRange(int channel);
    void ShowState();

    TTraceData history_;
    std::vector<QString> names_;
    bool gapOpen_ = false;
    int64_t gapFrom_ = 0;
    std::string gapReason_;
    QActionGroup* spanGroup_ = nullptr;
    QAction* pauseAction_ = nullptr;
    QAction* liveAction_ = nullptr;
    QAction* saveAction_ = nullptr;
    QString saved_;
};

// F6 and the context menu entry "Oscilloscope" of the live data window.
void AddOscilloscopeEntry(TBlockDataForm* liveWindow);
// Opens the live data window's oscilloscope, or raises the one open.
TOscilloscopeForm* OpenOscilloscope(TBlockDataForm* liveWindow);
// The live data window's oscilloscope while it is open, or null.
TOscilloscopeForm* OscilloscopeOf(QWidget* liveWindow);
