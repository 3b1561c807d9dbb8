#pragma once

#include <QDialog>

// Created anew for each opening from the main window, shown modally and
// destroyed when it closes.
class TInformForm : public QDialog {
    Q_OBJECT
public:
    explicit TInformForm(QWidget* owner = nullptr);
};

// The open instance, or null while the window is not open.
extern TInformForm* InformForm;
