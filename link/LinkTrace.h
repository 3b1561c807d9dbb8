#pragma once

#include "link/LinkFlags.h"
#include "link/ReplyVerdict.h"

#include <cstdint>
#include <string>

// One try of an exchange as a trace shows it: the frame sent, the bytes
// read, the verdict on them and the flags after it.
struct TTryTrace {
    int Try = 0; // 1 .. TBlockLink::Tries
    const uint8_t* Sent = nullptr;
    uint32_t SentSize = 0;
    const uint8_t* Read = nullptr;
    uint32_t ReadSize = 0;
    TReplyVerdict Verdict = TReplyVerdict::NoData;
    TLinkFlags Flags;
};

// The verdict's name in a trace line ("good", "no-data", "refused",
// "corrupted").
const char* VerdictName(TReplyVerdict verdict);

// One line, e.g. "try 1 out 09 84 00 00 0F 9C in 09 84 00 00 0F 9C 09 ...
// -> good (no-data 0, sum-ok 1)".
std::string TraceLine(const TTryTrace& tried);
