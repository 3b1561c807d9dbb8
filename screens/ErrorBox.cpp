#include "screens/ErrorBox.h"

#include <QMessageBox>

namespace {

ErrorMessageHandler& Handler() {
    static ErrorMessageHandler handler;
    return handler;
}

} // namespace

void ShowErrorMessage(const char* text, const char* caption) {
    if (Handler()) {
        Handler()(text, caption);
        return;
    }
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint); // system-modal: above everything
    box.exec();
}

void SetErrorMessageHandler(ErrorMessageHandler handler) {
    Handler() = std::move(handler);
}
