#pragma once

#include "sim/BlockWire.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// What can go wrong on the line or in the block, one frame at a time.
enum class FaultMode {
    None,        // normal echo and reply
    SilentBlock, // the line echoes the request, the block does not answer
    DeadLine,    // nothing comes back, not even the echo
    BadChecksum, // the reply's checksum byte is off by one
    Refusal,     // the block answers with a refusal status byte only
    Truncated,   // only the first bytes of the reply arrive
    Garbage,     // the reply is replaced by noise of the same length
    StrayBytes,  // a normal reply, then stray bytes a little later
    SlowReply,   // the reply comes only after a delay
    HangUp,      // the master side closes: the line is gone
};

constexpr int FaultForGood = -1;

struct LineFault {
    FaultMode mode = FaultMode::None;
    int frames = 1;                        // frames it affects; FaultForGood = every frame
    uint8_t refusalCode = RefusalChecksum; // Refusal: the status sent
    int keepBytes = -1;                    // Truncated: reply bytes kept; -1 = half the reply
    int delayMs = -1;                      // SlowReply / StrayBytes: delay; -1 = the default
    std::vector<uint8_t> bytes;            // StrayBytes / Garbage: the bytes; empty = default
};

constexpr int DefaultSlowReplyMs = 20; // well past a 5 ms read time-out
constexpr int DefaultStrayDelayMs = 3; // after the reply, before the next request
const std::vector<uint8_t>& DefaultStrayBytes();

// What goes onto the line for one frame, after the block computed its reply.
struct LinePlan {
    bool echo = true;
    std::vector<uint8_t> reply;
    int replyDelayMs = 0; // between the end of the echo and the reply
    std::vector<uint8_t> after;
    int afterDelayMs = 0; // between the end of the reply and `after`
    bool hangUp = false;
};

// Applies `fault` to the block's reply. `noiseSeed` feeds the garbage bytes.
LinePlan PlanReply(const LineFault& fault, std::vector<uint8_t> reply, uint32_t& noiseSeed);

const char* FaultModeName(FaultMode mode);
// Parses the names FaultModeName gives (e.g. "silent", "bad-checksum").
bool FaultModeFromName(const std::string& name, FaultMode& mode);

} // namespace sim
