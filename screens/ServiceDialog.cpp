/*
 * Implements the common base of the service windows. A key preview made in the constructor sends
 * keys to FormKeyDown, every way of closing runs through done and so through CloseWin, and a show
 * re-centres the window if SetClientSize asked for it, covers the controls with the key preview
 * and then runs FormShow.
 */
#include "screens/ServiceDialog.h"

#include "link/LinkState.h"
#include "screens/KeyPreview.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

TServiceDialog::TServiceDialog(QWidget* owner)
    : QDialog(owner),
      keyPreview_(new TKeyPreview(this, [this](int key) { return FormKeyDown(key); })) {}

bool TServiceDialog::FormKeyDown(int key) {
    // Esc closes, whatever the shift state.
    if (key != Qt::Key_Escape)
        return false;
    reject();
    return true;
}

void TServiceDialog::CloseWin() {
    CloseComErrorForm();
}

// Accept, reject and the Esc key all end in done.
void TServiceDialog::done(int result) {
    CloseWin();
    QDialog::done(result);
}

void TServiceDialog::SetClientSize(int width, int height) {
    setFixedSize(width, height);
    centred_ = true;
    Centre();
}

void TServiceDialog::Centre() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame is known once the window exists; until then it is the
    // client area. A window's position is its frame's.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QSize outer = size().grownBy(frame);
    // Half the outer size, rounded down after taking one off: a 389-pixel-wide window puts its
    // left edge 194 pixels left of the centre.
    const QPoint halfOuter((outer.width() - 1) / 2, (outer.height() - 1) / 2);
    move(screen->availableGeometry().center() - halfOuter);
}

void TServiceDialog::PreviewKeys() {
    keyPreview_->Cover();
}

void TServiceDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Shows the window system makes itself, such as restoring from minimised, are skipped, so
    // FormShow runs only for shows the program asks for.
    if (event->spontaneous())
        return;
    if (centred_)
        Centre();
    PreviewKeys();
    FormShow();
}

void TServiceDialog::keyPressEvent(QKeyEvent* event) {
    if (!FormKeyDown(event->key()))
        QDialog::keyPressEvent(event);
}
