#pragma once

#include "platform/RecordClock.h"
#include "record/RecordRow.h"

#include <string>
#include <vector>

// The text of a recording. The body is CSV: comma-separated, a point as
// decimal separator whatever the locale, UTF-8 texts, "\n" after each line.
// Around it, lines beginning with "# " carry what a reader needs besides
// the numbers (see the README); every function gives one line without its
// "\n", or several lines each ending in "\n".

// The version that recordings name in "# program".
constexpr const char* ProgramVersion = "1.0";
constexpr int RecordFormatVersion = 1;

// The shortest text that reads back as the same single-precision value, in
// plain decimal notation (no exponent): 2.5, -10, 0.0009765625, 0.005.
std::string FullPrecision(float value);

// A field as CSV writes it: quoted (quotes doubled) only when it holds a
// comma, a quote or a line break.
std::string CsvField(const std::string& text);

// "ms", then "short name [unit]" of each channel, then the operation time.
std::string CsvHeader(const TRecordChannels& channels);

// Milliseconds, the first count channel values, the operation time.
void AppendCsvRow(std::string& out, int64_t ms, const TRecordRow& row, int count);
std::string CsvRow(int64_t ms, const TRecordRow& row, int count);

// What the block said about itself when asked; a part it did not answer
// is written as not read.
struct TBlockState {
    bool IdentRead = false;
    std::string Ident; // the identification and rack zero, as labelled lines
    bool TimesRead = false;
    std::string Times; // the working times, as labelled lines
    bool FaultsRead = false;
    std::vector<int> Faults; // indexes of the stored faults, ascending
};

// What a recording says about itself before the CSV header.
struct TRecordStart {
    std::string Program; // "quenbor 1.0"
    platform::TLocalTime Start;
    std::string Port; // "COM1 -> /dev/ttyUSB0", see PortDescription
    int PeriodMs = 0;
    TBlockState Block;
};

// The counts at the end, given by whoever polled.
struct TRecordEnd {
    long Polls = 0;
    long FailedExchanges = 0;
    long Retries = 0;
    double MedianMs = 0; // cycle time, start of one poll to the next
    double P99Ms = 0;
    bool FaultsRead = false;
    std::vector<int> Faults;
};

// "2026-12-13T14:05:33+01:00".
std::string IsoLocalTime(const platform::TLocalTime& t);
// "2026-12-13_14-05-33.csv".
constexpr const char* RecordingSuffix = ".csv";
std::string RecordingFileName(const platform::TLocalTime& t);

// A port as the program names it ("\\.\COMn" or a path), and where it
// leads now: "COM1 -> /dev/ttyUSB0", "/dev/ttyUSB0 -> /dev/ttyUSB0".
std::string PortDescription(const std::string& portName);

// "# quenbor recording 1" and the information lines down to the stored
// faults; then the CSV header. Each line ends in "\n".
std::string MetaHeaderText(const TRecordStart& start, const TRecordChannels& channels);

std::string PrerollLine(int64_t ms);
std::string MarkLine(int number, int64_t ms, const std::string& note);
std::string GapLine(int64_t fromMs, int64_t toMs, const std::string& reason);
// "# end ..." and a "# fault-end" line per stored fault, each ending in "\n".
std::string EndText(const TRecordEnd& end);

// Labelled lines ("Program version: 412\nRack zero position: 18\n") as
// one line: "Program version: 412; Rack zero position: 18".
std::string OneLine(const std::string& text);
