#pragma once

#include "link/LinkFlags.h"

#include <string>
#include <vector>

// Reads back a trace of the link (one "try N out .. in .. -> verdict
// (no-data F, sum-ok F)" line per try, as quenbor-cli --trace prints it).
struct TracedTry {
    int Try = 0;
    TReplyVerdict Verdict = TReplyVerdict::NoData;
    TLinkFlags Flags;
    uint8_t Status = 0; // the byte after the echo; 0 when the try read none
};

// The try a line shows; false when it shows none.
bool ParseTraceLine(const std::string& line, TracedTry& tried);

// The first exchange whose ten tries all failed, in a program's standard
// error, with the line that follows it (the text the program gave); empty
// when there is none.
struct TracedFailure {
    std::vector<TracedTry> Tries;
    std::string NextLine;
};
TracedFailure FirstFailedExchange(const std::string& err);
