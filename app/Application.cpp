#include "app/Application.h"

#include "app/MainForm.h"
#include "app/Texts.h"
#include "screens/BlockDataForm.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>

namespace {

void ShowException(const char* what) {
    QMessageBox::critical(nullptr, texts::UnexpectedErrorCaption, QString::fromLocal8Bit(what));
}

// Catches what escapes an event handler: the message is shown and the loop
// ends with a failure code instead of running on in an unknown state.
class TApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            ShowException(e.what());
        } catch (...) {
            ShowException("Unknown error");
        }
        exit(UnexpectedErrorExitCode);
        return false;
    }
};

} // namespace

int RunApplication(int argc, char** argv) {
    TApplication app(argc, argv);
    app.setApplicationName(texts::ApplicationTitle);
    try {
        MainForm = new TMainForm(nullptr);
        BlockDataForm = new TBlockDataForm(nullptr);
        MainForm->show();
        const int code = app.exec();
        delete BlockDataForm;
        BlockDataForm = nullptr;
        delete MainForm;
        MainForm = nullptr;
        return code;
    } catch (const std::exception& e) {
        ShowException(e.what());
    } catch (...) {
        ShowException("Unknown error");
    }
    return UnexpectedErrorExitCode;
}
