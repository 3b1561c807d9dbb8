#include "screens/ErrorBox.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

ErrorMessageHandler& Handler() {
    static ErrorMessageHandler handler;
    return handler;
}

} // namespace

void ShowErrorMessageWithDetails(const char* text, const char* caption, const char* details) {
    if (Handler()) {
        Handler()(text, caption);
        return;
    }
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint); // system-modal: above everything
    if (details && *details)
        box.setDetailedText(QString::fromUtf8(details));
    // OK is the default and the only button Return presses: the details
    // button, focused once it was used, does not take the default over.
    const QAbstractButton* ok = box.button(QMessageBox::Ok);
    for (QPushButton* button : box.findChildren<QPushButton*>())
        if (button != ok)
            button->setAutoDefault(false);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

void ShowErrorMessage(const char* text, const char* caption) {
    ShowErrorMessageWithDetails(text, caption, nullptr);
}

void SetErrorMessageHandler(ErrorMessageHandler handler) {
    Handler() = std::move(handler);
}
