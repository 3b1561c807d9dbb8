#pragma once

#include <cstdint>
#include <string>

// A numbered mark a technician set while recording, at a time in
// milliseconds since the first poll.
struct TMark {
    long number = 0;
    int64_t ms = 0;
    std::string note;
};

// A stretch without data: no sample lies strictly between `from` and `to`
// (the polls at both ends may exist). Drawn as a gap, never joined by a line.
struct TGap {
    int64_t from = 0;
    int64_t to = 0;
    std::string reason;
};

// What one pixel column of a trace shows: the extremes of the samples that
// fall into it, the first and last of them (to join the neighbours), and
// whether a gap passes through it.
struct TColumn {
    float min = 0;
    float max = 0;
    float first = 0;
    float last = 0;
    bool hasSamples = false;
    bool joinPrevious = false; // a line runs from the previous sample to `first`
    bool inGap = false;
};
