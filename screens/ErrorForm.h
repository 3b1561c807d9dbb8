#pragma once

#include "catalogue/FaultCatalogue.h"
#include "present/FaultRows.h"
#include "screens/ServiceDialog.h"
#include <array>
#include <cstdint>
#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QTimer;
class QToolButton;
class TBlockLink;

// The errors window: the faults stored in the block, one ticked-or-not row
// each, with the probable reason of the selected one; clears the ticked
// faults or all of them. While open it reads the faults once a second until
// the technician picks a row; a clear starts the refresh again.
//
// Created anew for each opening from the main window, shown modally and
// destroyed when it closes.
class TErrorForm : public TServiceDialog {
    Q_OBJECT
public:
    explicit TErrorForm(TBlockLink& link, QWidget* owner = nullptr);

    QLabel* Label1 = nullptr;
    QLineEdit* ErrorReasonEd = nullptr;
    QListWidget* ErrorList = nullptr;
    QToolButton* ReloadBtn = nullptr;
    QToolButton* ClrBtn = nullptr;
    QToolButton* ClrAllBtn = nullptr;
    QToolButton* CloseBtn = nullptr;
    QTimer* InfoTimer = nullptr;

    // Flags of the last successful reading, by fault index.
    TErrorBits ErrorBits{};
    // Rows in ErrorList; row k is the (k+1)-th set flag of ErrorBits and
    // ErrorReasons[k] is its reason (Windows-1251).
    int32_t ErrorCount = 0;
    std::array<std::string, FaultCount> ErrorReasons;

    void FormShow() override;
    void ReloadClick();     // reads the faults and rebuilds the list
    void ClearAllClick();   // clears every fault in the block
    void ClearErrorClick(); // clears the ticked faults in the block
    void ClickErr();        // shows the selected row's reason, holds the list
    void TimerTick();
    void ClearErrorWin(); // empties the reason box and the list
    void OKErrorClick();
    void CloseWin() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TBlockLink& link_;
    void BuildControls();
    void AddRow(int faultIndex);
    void RemoveRow(int row);
    bool RowTicked(int row) const;
    void StartInfoTimer();
};

// The open instance, or null while the window is not open.
extern TErrorForm* ErrorForm;
