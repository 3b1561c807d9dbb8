#pragma once

#include <QDialog>

class TKeyPreview;

// What the windows opened from the main window have in common: a dialog of
// a fixed size centred on the screen's free area; it sees every key before
// its controls, so Esc closes it from any of them (FormKeyDown); showing it
// runs FormShow; closing it, whichever way, runs CloseWin, which removes the
// link-error pop-up.
class TServiceDialog : public QDialog {
    Q_OBJECT
public:
    explicit TServiceDialog(QWidget* owner = nullptr);

    // Esc closes the window. True when the key was the window's own.
    virtual bool FormKeyDown(int key);
    // Removes the link-error pop-up; a window that polls stops first.
    virtual void CloseWin();

public slots:
    void done(int result) override;

protected:
    // The client area's size, fixed, and the window centred, its frame
    // too once it has one (at show).
    void SetClientSize(int width, int height);
    // Puts the controls made so far under the key preview. Showing does it
    // too; a window that handles its own show calls it once it has them.
    void PreviewKeys();
    // The window's texts and its first actions, at each show.
    virtual void FormShow() {}

    void showEvent(QShowEvent* event) override;
    // Keys that reach the window itself, when no control has the focus.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Centre();

    TKeyPreview* keyPreview_;
    bool centred_ = false; // the window keeps itself centred
};
