#pragma once

#include <QDialog>

// Created anew for each opening from the main window, shown modally and
// destroyed when it closes.
class TSetInputForm : public QDialog {
    Q_OBJECT
public:
    explicit TSetInputForm(QWidget* owner = nullptr);
};

// The open instance, or null while the window is not open.
extern TSetInputForm* SetInputForm;
