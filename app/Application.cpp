#include "app/Application.h"

#include "app/MainForm.h"
#include "app/Texts.h"
#include "link/ErrorBox.h"
#include "screens/BlockDataForm.h"

#include <exception>

namespace {

constexpr const char* UnknownError = "Unknown error";

void ShowException(const char* what) {
    ShowErrorBox(what, texts::UnexpectedErrorCaption);
}

} // namespace

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(e.what());
    } catch (...) {
        ShowException(UnknownError);
    }
    exit(UnexpectedErrorExitCode);
    return false;
}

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
        ShowException(UnknownError);
    }
    return UnexpectedErrorExitCode;
}
