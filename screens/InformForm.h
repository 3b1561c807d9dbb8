#pragma once

#include "present/InformChart.h"
#include "screens/ServiceDialog.h"

#include <cstdint>

class TBlockLink;

class QFrame;
class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;

// The information window: the block's identification, the rack zero
// position and the engine's working times, as numbers and as a bar chart.
// While shown it polls the block every 300 ms. Created anew for each opening
// from the main window, shown modally and destroyed when it closes.
class TInformForm : public TServiceDialog {
    Q_OBJECT
public:
    explicit TInformForm(TBlockLink& link, QWidget* owner = nullptr);

    static constexpr int InfoInterval = 300;
    static constexpr int IdentWordCount = 4;

    // Window state.
    float WorkHours[informchart::TimeCount] = {};
    float BarScale = 0;
    int32_t RackZero = 0;
    int32_t IdentWords[IdentWordCount] = {};
    // EngineTime0 to EngineTime4: field k shows WorkHours[k].
    QLineEdit* EngineTimes[informchart::TimeCount] = {};

    // The bars of the chart and their shadows, in the order of WorkHours[1]
    // to [4]: Shape1 to Shape3 and Shape4 (the rest); Shape9 to Shape12.
    QFrame* Bars[informchart::BarCount] = {};
    QFrame* Shadows[informchart::BarCount] = {};

    QLineEdit* DrawEdit = nullptr;  // program version
    QLineEdit* VerEdit = nullptr;   // calibrate version
    QLineEdit* RevEdit = nullptr;   // revision code
    QLineEdit* CalEdit = nullptr;   // application identifier
    QLineEdit* SrposEdit = nullptr; // rack zero position
    QToolButton* OKInform = nullptr;
    QTimer* InfoTimer = nullptr;

    void FormShow() override;
    // One poll: working times, then the identification if they came.
    void InfoTimerTick();
    void OKInformClick();
    void CloseWin() override;

private:
    TBlockLink& link_;
    void BuildControls();
    void ShowChart(const TInformChart& chart);
};

// The open instance, or null while the window is not open.
extern TInformForm* InformForm;
