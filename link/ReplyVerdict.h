#pragma once

#include "link/CommandSet.h"

#include <cstdint>

// The verdict on one read of the exchange, from the bytes alone.
enum class TReplyVerdict {
    Good,        // our echo, status 9, the whole reply, a good checksum
    NoData,      // nothing beyond the echo arrived
    WrongStatus, // a status byte arrived that is not the acknowledge
    Corrupted,   // a foreign echo, a reply cut short, or a bad checksum
};

// Judges the first `got` bytes of `response` as the answer to `request`
// with a reply of `replyLength` bytes (status included). Only the bytes of
// this read count: whatever an earlier reply left further on in the buffer
// is never taken as fresh.
TReplyVerdict JudgeReply(const TRequestFrame& request, const TResponseBuffer& response,
                         uint32_t got, int replyLength);
