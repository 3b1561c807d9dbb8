#pragma once

#include "link/BlockLink.h"
#include "screens/ServiceDialog.h"
#include "settings/ReceiveSettings.h"

#include <QElapsedTimer>

class QFrame;
class QLabel;
class QLineEdit;
class QStatusBar;
class QToolButton;
class TLiveRecording;
class TThreadedTimer;

// One poll of the live data window, as those that follow the values over
// time (a recording, the oscilloscope) take it: every poll, answered or not,
// at the full poll rate, not only the ones the boxes show.
struct TLivePoll {
    int64_t Ms = 0;                         // when the poll was sent, ms since polling began
    bool Answered = false;                  // Reply holds the channels' words
    const TResponseBuffer* Reply = nullptr; // valid during the call, when answered
    TLinkOutcome Outcome = TLinkOutcome::Answered;
    const char* Reason = ""; // why it was not answered: what the pop-up says
};

// The live data window. One instance lives from start to end of the program.
// While shown it polls the block at the chosen period and shows the value of
// every active channel and the block's operation time. It holds the link to
// the block that the main window owns and hands every window.
class TBlockDataForm : public TServiceDialog {
    Q_OBJECT
public:
    explicit TBlockDataForm(TBlockLink& link, QWidget* owner = nullptr);
    ~TBlockDataForm() override;

    QLabel* NameLabels[MaxChannels] = {};
    QLabel* ShortNameLabels[MaxChannels] = {};
    QLabel* UnitLabels[MaxChannels] = {};
    QLineEdit* ValueEdits[MaxChannels] = {};

    QLabel* Label36 = nullptr;       // "Operation time"
    QLineEdit* MaskEdit16 = nullptr; // operation time value
    QLabel* Label37 = nullptr;       // "sec"
    QToolButton* CloseBtn = nullptr;
    QStatusBar* StatusBar = nullptr;
    TThreadedTimer* DataTimer = nullptr;
    TLiveRecording* LiveRecording = nullptr; // Ctrl+R, Ctrl+M

    TBlockLink& Link;

    // Opens the port chosen in the settings.
    bool SetCommPort();
    // Sends the channel set-up: slot 0 to the operation time counter, slots
    // 1..ChannelCount to the active channels.
    void SetChan();
    // One poll; a good reply is shown right after the tick returns.
    void DataTimerTick();
    // Shows a live data reply: every box whose text changes.
    void ShowLiveData(const TResponseBuffer& reply);
    void CloseBtnClick();
    void CloseForm();

public slots:
    void done(int result) override;

signals:
    // Polling began (the set-up was sent) and the clock of Polled started.
    void PollingStarted();
    // Every poll, on the window's thread, right after its exchange.
    void Polled(const TLivePoll& poll);
    // Polling stopped: the window closes.
    void PollingStopped();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void BuildContextMenu();
    void FormShow();
    void ShowPendingReply();

    QElapsedTimer SincePolling;   // the clock of Polled
    TResponseBuffer PendingReply; // the last good live data reply not yet shown
    bool DisplayPending = false;
    QElapsedTimer SinceShown; // since the boxes were last set
};

extern TBlockDataForm* BlockDataForm;
