/*
 * Constant texts of the recording window, grouped by where they appear: the open menu and its file
 * dialog, the picture, span and print buttons with their filters and file-name suffixes, the
 * loading and status texts, and the cursor table's headings. They are plain const char pointers
 * that callers turn into QString where needed.
 */
#pragma once

// The recording window's own texts.
namespace rectexts {

constexpr const char* OpenRecordingMenu = "Open recording\u2026";
constexpr const char* OpenDialogCaption = "Open recording";
// The filter strings follow the Qt file dialog's form: a label with its patterns in brackets, and
// two semicolons between filters.
constexpr const char* OpenDialogFilter = "Recordings (*.csv);;All files (*)";
constexpr const char* RecordingsFolder = "recordings";
constexpr const char* Caption = "Recording";
constexpr const char* CaptionSeparator = " \u2013 ";
constexpr const char* MessageCaption = "Recording";

constexpr const char* PngButton = "Save picture\u2026";
constexpr const char* CsvButton = "Save span\u2026";
constexpr const char* PrintButton = "Print\u2026";
constexpr const char* FitButton = "Fit";
constexpr const char* PngFilter = "PNG pictures (*.png)";
constexpr const char* CsvFilter = "Recordings (*.csv)";
constexpr const char* PngSuffix = "-view.png";
constexpr const char* CsvSuffix = "-span.csv";
constexpr const char* SaveFailed = "The file cannot be written:";
constexpr const char* NeedTwoCursors =
    "Set cursor A (left click) and cursor B (right click) around the span to save.";

constexpr const char* Loading = "Reading %p%";
constexpr const char* FileGroup = "File";
constexpr const char* RowsWord = "rows";
// The two literals join into one string at compile time.
constexpr const char* CursorHint =
    "Left click: cursor A, right click: cursor B, wheel or +/-: zoom, "
    "drag or arrows: move, Home/End, double click: all";

// The cursor table's columns.
constexpr const char* ChannelColumn = "Channel";
constexpr const char* AColumn = "A";
constexpr const char* BColumn = "B";
constexpr const char* DeltaColumn = "\u0394 value";
constexpr const char* MinColumn = "Min";
constexpr const char* MaxColumn = "Max";
constexpr const char* MeanColumn = "Mean";
constexpr const char* DeltaT = "\u0394t";

} // namespace rectexts
