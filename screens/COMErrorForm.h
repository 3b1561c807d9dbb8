#pragma once

#include <QWidget>

class QLabel;
class QTimer;

// The link-error pop-up: a small borderless window that stays on top while
// the block does not answer; three red exclamation marks blink in it.
class TCOMErrorForm : public QWidget {
    Q_OBJECT
public:
    explicit TCOMErrorForm(QWidget* owner = nullptr);

    QLabel* ErrorLabel = nullptr;
    QLabel* ErrorImage = nullptr;
    QTimer* Timer1 = nullptr;

    void FormShow(); // copies ComErrorText into the label
    void TimerTik(); // inverts the image's visibility

protected:
    void showEvent(QShowEvent* event) override;
};

// The pop-up while the link shows it, else null.
extern TCOMErrorForm* COMErrorForm;

// Puts the pop-up into the link's hooks: the link's ShowComErrorForm and
// CloseComErrorForm then create and destroy this window.
void InstallComErrorForm();
