/*
 * Shows a critical message box that blocks until OK is pressed, unless a handler has been
 * installed; in that case only the handler receives the text and caption.
 */
#include "link/ErrorBox.h"

#include <QMessageBox>

namespace {

ErrorBoxHandler& Handler() {
    static ErrorBoxHandler handler;
    return handler;
}

} // namespace

void ShowErrorBox(const char* text, const char* caption) {
    if (Handler()) {
        Handler()(text, caption);
        return;
    }
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint); // system-modal: above everything
    box.exec();
}

void SetErrorBoxHandler(ErrorBoxHandler handler) {
    Handler() = std::move(handler);
}
