#pragma once

#include "trace/TraceData.h"
#include "trace/TraceTypes.h"

#include <string>
#include <vector>

// A `# <key> <rest>` line of a recording.
struct TInfoLine {
    std::string key;
    std::string text;
};

// A recording file read into memory: the `#` lines around the data, the
// channel names of the CSV header, and the data as columns.
struct TRecording {
    int version = 0;                // of the `# quenbor recording` line; 0 when there is none
    std::vector<TInfoLine> info;    // `#` lines before the CSV header, in order
    std::vector<std::string> names; // the header's fields after "ms": "rpm_x [1/min]"...
    std::vector<TInfoLine> trailer; // `#` lines after the header but marks and gaps
    std::vector<TGap> fileGaps;     // the file's own `# gap` lines (the data adds detected ones)
    TTraceData data;
};

// A line of the file left out, by number (the first line is 1).
struct TSkippedLine {
    std::size_t line = 0;
    std::string reason;
};

// How reading went: refused (with the reason), or loaded with the lines
// that were left out (the first few listed, all counted).
struct TLoadReport {
    bool refused = false;
    std::string reason;
    std::vector<TSkippedLine> skipped;
    std::size_t skippedCount = 0;
    std::size_t lines = 0;
};

// The skipped lines listed in one message.
constexpr std::size_t SkippedLinesListed = 12;
std::string SkippedLinesText(const TLoadReport& report);
