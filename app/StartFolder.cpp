/*
 * Takes the folder option out of the arguments and enters that folder before any application
 * object exists. On failure the reason goes to standard error and, when a display variable is set,
 * to a message box.
 */
#include "app/StartFolder.h"

#include "app/Texts.h"
#include "screens/ErrorBox.h"
#include "settings/DataFolder.h"

#include <QApplication>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr const char* ProgramName = "quenbor";

// Without any of these a window cannot be shown (the application object
// would end the process trying).
bool DisplayAvailable() {
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void Report(int argc, char** argv, const std::string& error) {
    std::fprintf(stderr, "%s: %s\n", ProgramName, error.c_str());
    if (!DisplayAvailable())
        return;
    std::unique_ptr<QApplication> app;
    // A temporary application object, made only when none exists, lets the box be shown and is
    // destroyed on return.
    if (!QCoreApplication::instance())
        app = std::make_unique<QApplication>(argc, argv);
    ShowErrorMessage(error.c_str(), texts::UnexpectedErrorCaption);
}

} // namespace

bool EnterStartFolder(int& argc, char** argv) {
    TDataFolder folder;
    std::string error;
    if (TakeFolderOption(argc, argv, folder, error) && EnterDataFolder(folder, error))
        return true;
    Report(argc, argv, error);
    return false;
}
