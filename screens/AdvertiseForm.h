#pragma once

#include "screens/ServiceDialog.h"

class QLabel;
class QToolButton;

// The about window: the program's edition, what the full edition can do, and
// whom to ask. It talks to nothing. Created anew for each opening from the
// main window, shown modally and destroyed when it closes.
class TAdvertiseForm : public TServiceDialog {
    Q_OBJECT
public:
    explicit TAdvertiseForm(QWidget* owner = nullptr);

    static constexpr int BulletCount = 5;

    QLabel* Label10 = nullptr;              // edition
    QLabel* Image6 = nullptr;               // the program's picture
    QLabel* Label1 = nullptr;               // "Full version capability:"
    QLabel* Bullets[BulletCount] = {};      // Image1 .. Image5
    QLabel* Capabilities[BulletCount] = {}; // Label2 .. Label6
    QLabel* Label8 = nullptr;               // "Questions and remarks:"
    QLabel* Label7 = nullptr;               // the contact line
    QToolButton* CloseBtn = nullptr;

    void CloseBtnClick();
    // Esc (FormKeyDown) closes the window; other keys are left alone.

private:
    void BuildControls();
    void FormShow() override; // runs the window's show handler, ShowForm
    void ShowForm();
};

// The open instance, or null while the window is not open.
extern TAdvertiseForm* AdvertiseForm;
