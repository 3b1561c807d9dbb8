#pragma once

#include "link/BlockLink.h"
#include "settings/ReceiveSettings.h"

#include <QDialog>
#include <QElapsedTimer>

class QFrame;
class QLabel;
class QLineEdit;
class QStatusBar;
class QToolButton;
class TThreadedTimer;

// The live data window. One instance lives from start to end of the program.
// While shown it polls the block at the chosen period and shows the value of
// every active channel and the block's operation time. It holds the link to
// the block that the main window owns and hands every window.
class TBlockDataForm : public QDialog {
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

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void FormShow();
    void ShowPendingReply();

    TResponseBuffer PendingReply; // the last good live data reply not yet shown
    bool DisplayPending = false;
    QElapsedTimer SinceShown; // since the boxes were last set
};

extern TBlockDataForm* BlockDataForm;
