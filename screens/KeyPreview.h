#pragma once

#include <QObject>
#include <functional>

class QWidget;

// A window sees each key before the control that has the focus: the
// handler gets every key pressed in any control the preview covers and
// says whether it took it (a key it took goes no further). Owned by the
// window, so it goes with it.
class TKeyPreview : public QObject {
public:
    TKeyPreview(QWidget* window, std::function<bool(int key)> handler);

    // Covers every control of the window made so far; a control covered
    // already is covered once.
    void Cover();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    std::function<bool(int)> handler_;
};

// A preview of `window` by `handler` over the controls made so far.
void InstallKeyPreview(QWidget* window, std::function<bool(int key)> handler);
