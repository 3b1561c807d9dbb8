/*
 * Turns one try of an exchange into a readable trace line: the sent and read bytes as spaced hex,
 * the verdict's name, and both flags as 0 or 1. Sent and Read must each point to at least SentSize
 * and ReadSize bytes.
 */
#include "link/LinkTrace.h"

#include <cstdio>

namespace {

constexpr const char* VerdictNames[] = {"good", "no-data", "refused", "corrupted"};
constexpr TReplyVerdict Verdicts[] = {TReplyVerdict::Good, TReplyVerdict::NoData,
                                      TReplyVerdict::WrongStatus, TReplyVerdict::Corrupted};

void AppendHex(std::string& out, const uint8_t* bytes, uint32_t size) {
    // Three characters and the terminator fill the array exactly.
    char hex[4];
    for (uint32_t i = 0; i < size; ++i) {
        std::snprintf(hex, sizeof hex, " %02X", unsigned(bytes[i]));
        out += hex;
    }
}

} // namespace

const char* VerdictName(TReplyVerdict verdict) {
    // Parallel arrays map each verdict to its name; a value found in neither gives "?".
    for (std::size_t i = 0; i < std::size(Verdicts); ++i)
        if (Verdicts[i] == verdict)
            return VerdictNames[i];
    return "?";
}

std::string TraceLine(const TTryTrace& tried) {
    std::string line = "try " + std::to_string(tried.Try) + " out";
    AppendHex(line, tried.Sent, tried.SentSize);
    line += " in";
    AppendHex(line, tried.Read, tried.ReadSize);
    line += std::string(" -> ") + VerdictName(tried.Verdict) + " (no-data " +
            (tried.Flags.NoData ? "1" : "0") + ", sum-ok " + (tried.Flags.SumOk ? "1" : "0") + ")";
    return line;
}
