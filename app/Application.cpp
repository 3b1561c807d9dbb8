#include "app/Application.h"

#include "app/MainForm.h"
#include "app/StartFolder.h"
#include "app/TerminationWatch.h"
#include "app/Texts.h"
#include "link/LinkState.h"
#include "platform/TerminationSignals.h"
#include "screens/BlockDataForm.h"
#include "screens/ErrorBox.h"

#include <exception>

namespace {

constexpr const char* UnknownError = "Unknown error";

void ShowException(const char* what) {
    ShowErrorMessage(what, texts::UnexpectedErrorCaption);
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
    // The folder option first: qb_store, dosdevices/ and recordings/ are
    // looked for in the current folder.
    if (!EnterStartFolder(argc, argv))
        return StartFolderExitCode;
    TApplication app(argc, argv);
    app.setApplicationName(texts::ApplicationTitle);
    // SIGTERM, SIGHUP and SIGINT end the program as Exit does.
    TTerminationWatch terminationWatch;
    // Failures the link reports are shown in the program's message box.
    LinkHooks().ErrorBox = ShowErrorMessage;
    LinkHooks().ErrorBoxWithDetails = ShowErrorMessageWithDetails;
    try {
        // The live data window is made by the main window once it is drawn.
        MainForm = new TMainForm(nullptr);
        MainForm->show();
        const int code = app.exec();
        delete BlockDataForm;
        BlockDataForm = nullptr;
        delete MainForm;
        MainForm = nullptr;
        // Whoever started the program sees that a signal ended it.
        if (terminationWatch.Caught() != 0)
            platform::EndBySignal(terminationWatch.Caught());
        return code;
    } catch (const std::exception& e) {
        ShowException(e.what());
    } catch (...) {
        ShowException(UnknownError);
    }
    return UnexpectedErrorExitCode;
}
