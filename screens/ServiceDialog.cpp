#include "screens/ServiceDialog.h"

#include "link/LinkState.h"
#include "screens/KeyPreview.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>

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

void TServiceDialog::done(int result) {
    CloseWin();
    QDialog::done(result);
}

void TServiceDialog::SetClientSize(int width, int height) {
    setFixedSize(width, height);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TServiceDialog::PreviewKeys() {
    keyPreview_->Cover();
}

void TServiceDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    PreviewKeys();
    FormShow();
}

void TServiceDialog::keyPressEvent(QKeyEvent* event) {
    if (!FormKeyDown(event->key()))
        QDialog::keyPressEvent(event);
}
