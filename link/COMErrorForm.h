#pragma once

#include <QWidget>
#include <string>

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

// Link state, shared by every window that talks to the block.
extern bool ComErrorShown;
extern std::string ComErrorText;
extern TCOMErrorForm* COMErrorForm; // valid only while ComErrorShown

// Creates and shows the pop-up unless it is already shown.
void ShowComErrorForm();
// Removes the pop-up if it is shown.
void CloseComErrorForm();
// Test hook: no pop-up, empty text.
void ResetLinkState();
