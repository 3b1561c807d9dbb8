#pragma once

#include <QStringList>

class QWidget;

// The ways into the recording window from the main window: F7 and the
// window's context menu ("Open recording…") ask for a file; neither adds to
// the menus or the tool bar.
void AddRecordingEntry(QWidget* mainWindow);

// The files named on the command line (`quenbor FILE.csv`), each opened
// over the main window once the program has started. Options and their
// values (`--folder DIR`) are not files.
QStringList RecordingArguments(const QStringList& arguments);
void OpenRecordingArguments(const QStringList& arguments, QWidget* mainWindow);
