#pragma once

#include "screens/ServiceDialog.h"
#include "settings/ReceiveSettings.h"

#include <cstdint>

class QComboBox;
class QLabel;
class QToolButton;
class TBlockLink;

// The editor of the receive settings: the serial port, the input period of
// the live data window, the number of channels and the catalogue row shown
// by each channel. A port change takes effect at once (the port closes and
// reopens); the other choices only on OK. Created anew for each opening from
// the main window, shown modally and destroyed when it closes.
class TSetInputForm : public TServiceDialog {
    Q_OBJECT
public:
    explicit TSetInputForm(TBlockLink& link, QWidget* owner = nullptr);

    QLabel* Label5 = nullptr; // "Entered channels quantity"
    QComboBox* ChanNumberBox = nullptr;
    QLabel* RowLabels[MaxChannels] = {};       // Label6 .. Label20, channels 1..15
    QComboBox* ChannelBoxes[MaxChannels] = {}; // ComboBox2 .. ComboBox16
    QLabel* Label1 = nullptr;                  // "COM-port select"
    QComboBox* CommSelect = nullptr;
    QLabel* Label2 = nullptr; // "Input period (ms)"
    QComboBox* TimeSelect = nullptr;
    QToolButton* SetInputCancel = nullptr;
    QToolButton* SetInputOK = nullptr;

    // PortIndex as it was when the window was shown; Cancel goes back to it.
    int32_t SavedPortIndex = 0;

    // Shows the rows of the chosen channel count and hides the others.
    void ChangeNumb();
    // Writes the chosen port into the settings and reopens the port at once.
    void ChangeCommPort();
    // Applies period, port, count and the visible channels, rebuilds the
    // channel slots and closes.
    void SetInputOKClick();
    // Goes back to the port of the moment the window was shown (reopening it
    // only if it changed) and closes, dropping the other choices.
    void SetInputCancelClick();
    // Esc (FormKeyDown) closes the window and drops the choices (a port
    // change stays).

private:
    TBlockLink& link_;
    void BuildControls();
    void FormShow() override;
    void UpdatePortToolTips();
};

// The open instance, or null while the window is not open.
extern TSetInputForm* SetInputForm;
