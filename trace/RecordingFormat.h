#pragma once

#include <cstddef>

// The recording file as the recorder writes it.
namespace recfmt {

constexpr const char* VersionLine = "# quenbor recording ";
constexpr int KnownVersion = 1;
constexpr const char* TimeColumn = "ms";
constexpr const char* MarkKey = "mark";
constexpr const char* GapKey = "gap";
constexpr const char* CutKey = "cut";
constexpr char Comment = '#';
constexpr char Separator = ',';
// A spreadsheet's re-save: fields split by ';' with a decimal comma.
constexpr char SpreadsheetSeparator = ';';

// Limits that keep a file that is no recording from costing memory or time.
constexpr std::size_t MaxLineBytes = 64 * 1024;
constexpr std::size_t MaxChannels = 64;
constexpr std::size_t MaxNumberChars = 64;
// Times beyond this (about 285 years) are no milliseconds of a recording.
constexpr double MaxMs = 9e15;

} // namespace recfmt
