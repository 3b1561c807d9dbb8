#pragma once

#include <QStringList>

class QWidget;

// The ways into the recording window from the main window: F7 and the
// window's context menu ("Open recording…") ask for a file; neither adds to
// the menus or the tool bar.
void AddRecordingEntry(QWidget* mainWindow);

// The files named on the command line (`quenbor FILE.csv`), each opened
// over the main window once the program has started. Options and their
// values (`--folder DIR`) are not files. A relative name is taken from
// startedIn, the folder the program was started from (it may have moved to
// the folder of --folder since).
QStringList RecordingArguments(const QStringList& arguments);
void OpenRecordingArguments(const QStringList& arguments, const QString& startedIn,
                            QWidget* mainWindow);
