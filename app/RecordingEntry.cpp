/*
 * Connects the recording window to the main window in two ways: an F7 action that also fills the
 * window's context menu, and files named on the command line, opened once the event loop runs.
 * RecordingArguments picks the files out of the arguments; OpenRecordingArguments makes them
 * absolute against the start folder and puts off the opening.
 */
#include "app/RecordingEntry.h"

#include "screens/RecordingForm.h"
#include "screens/RecordingTexts.h"

#include <QAction>
#include <QDir>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// Options of the program that take the next argument as their value.
const char* const OptionsWithValue[] = {"--folder"};

} // namespace

void AddRecordingEntry(QWidget* mainWindow) {
    auto* action = new QAction(rectexts::OpenRecordingMenu, mainWindow);
    action->setObjectName("OpenRecordingMenu");
    action->setShortcut(Qt::Key_F7);
    // F7 works wherever focus is inside the main window.
    action->setShortcutContext(Qt::WindowShortcut);
    mainWindow->addAction(action);
    mainWindow->setContextMenuPolicy(Qt::ActionsContextMenu);
    QObject::connect(action, &QAction::triggered, mainWindow,
                     [mainWindow] { ChooseAndOpenRecording(mainWindow); });
}

QStringList RecordingArguments(const QStringList& arguments) {
    QStringList files;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (!a.startsWith('-')) {
            files << a;
            continue;
        }
        // An option that takes a value skips that value too: for `--folder DIR x.csv` only x.csv
        // is returned.
        for (const char* option : OptionsWithValue)
            if (a == option)
                ++i;
    }
    return files;
}

void OpenRecordingArguments(const QStringList& arguments, const QString& startedIn,
                            QWidget* mainWindow) {
    QStringList files;
    for (const QString& file : RecordingArguments(arguments))
        files << QDir(startedIn).absoluteFilePath(file);
    if (files.isEmpty())
        return;
    // After the start: the main window is on the screen first.
    QPointer<QWidget> window = mainWindow;
    QTimer::singleShot(0, mainWindow, [files, window] {
        for (const QString& file : files)
            OpenRecordingWindow(file, window);
    });
}
