#include "app/Application.h"

#include "app/MainForm.h"
#include "app/RecordingEntry.h"
#include "app/StartFolder.h"
#include "app/TerminationWatch.h"
#include "app/Texts.h"
#include "app/Trace.h"
#include "link/LinkState.h"
#include "platform/TerminationSignals.h"
#include "screens/ErrorBox.h"

#include <exception>
#include <filesystem>
#include <system_error>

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
    // looked for in the current folder. Files named on the command line are
    // where the technician was.
    std::error_code noFolder;
    const QString startedIn =
        QString::fromStdString(std::filesystem::current_path(noFolder).string());
    if (!EnterStartFolder(argc, argv))
        return StartFolderExitCode;
    TApplication app(argc, argv);
    app.setApplicationName(texts::ApplicationTitle);
    // SIGTERM, SIGHUP, SIGINT and SIGQUIT end the program as Exit does.
    TTerminationWatch terminationWatch;
    // Failures the link reports are shown in the program's message box.
    LinkHooks().ErrorBox = ShowErrorMessage;
    LinkHooks().ErrorBoxWithDetails = ShowErrorMessageWithDetails;
    InstallTrace();
    try {
        // The live data window is made by the main window once it is drawn.
        MainForm = new TMainForm(nullptr);
        MainForm->show();
        OpenRecordingArguments(app.arguments(), startedIn, MainForm);
        const int code = app.exec();
        // The main window takes the live data window with it.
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
