/*
 * Turns a fault description into a LinePlan for one frame, and maps fault modes to and from their
 * command-line names through the single ModeNames table. PlanReply starts from the block's reply
 * with echo on and no delays. Each mode then clears, alters, replaces or delays parts of that
 * plan.
 */
#include "sim/LineFault.h"

namespace sim {

namespace {

struct ModeName {
    FaultMode mode;
    const char* name;
};
constexpr ModeName ModeNames[] = {
    {FaultMode::None, "none"},       {FaultMode::SilentBlock, "silent"},
    {FaultMode::DeadLine, "dead"},   {FaultMode::BadChecksum, "bad-checksum"},
    {FaultMode::Refusal, "refusal"}, {FaultMode::Truncated, "truncated"},
    {FaultMode::Garbage, "garbage"}, {FaultMode::StrayBytes, "stray"},
    {FaultMode::SlowReply, "slow"},  {FaultMode::HangUp, "hangup"},
};

// Linear congruential step (the classic 32-bit constants): cheap,
// repeatable noise.
uint8_t NextNoise(uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    // Returns the top byte because the low bits of such a generator repeat with short periods. The
    // seed is updated in place, so successive frames continue one sequence.
    return uint8_t(seed >> 24);
}

} // namespace

const std::vector<uint8_t>& DefaultStrayBytes() {
    // Includes a start byte so that a receiver that does not purge stale
    // input is thrown off.
    static const std::vector<uint8_t> bytes{0x55, StartByte, 0xAA};
    return bytes;
}

LinePlan PlanReply(const LineFault& fault, std::vector<uint8_t> reply, uint32_t& noiseSeed) {
    LinePlan plan;
    plan.reply = std::move(reply);
    switch (fault.mode) {
    case FaultMode::None:
        break;
    case FaultMode::SilentBlock:
        plan.reply.clear();
        break;
    case FaultMode::DeadLine:
        plan.echo = false;
        plan.reply.clear();
        break;
    case FaultMode::BadChecksum:
        // A status-only reply has no checksum to spoil.
        if (plan.reply.size() > 1)
            ++plan.reply[1];
        break;
    case FaultMode::Refusal:
        plan.reply = {fault.refusalCode};
        break;
    case FaultMode::Truncated: {
        // Any negative keepBytes keeps half, so a 6-byte reply shrinks to 3; a count at or above
        // the reply's length leaves it whole.
        size_t keep = fault.keepBytes < 0 ? plan.reply.size() / 2 : size_t(fault.keepBytes);
        if (keep < plan.reply.size())
            plan.reply.resize(keep);
        break;
    }
    case FaultMode::Garbage:
        // Given bytes replace the reply whatever its length. Otherwise each byte of the reply
        // becomes noise, and an empty reply stays empty.
        if (!fault.bytes.empty()) {
            plan.reply = fault.bytes;
            break;
        }
        for (auto& b : plan.reply)
            b = NextNoise(noiseSeed);
        // Noise that starts like an acceptance or a refusal would be a reply.
        if (!plan.reply.empty() &&
            (plan.reply[0] == StatusAccepted || IsRefusalCode(plan.reply[0])))
            plan.reply[0] ^= 0x80;
        break;
    case FaultMode::StrayBytes:
        // Leaves the reply itself intact; only the bytes that follow it are added.
        plan.after = fault.bytes.empty() ? DefaultStrayBytes() : fault.bytes;
        plan.afterDelayMs = fault.delayMs < 0 ? DefaultStrayDelayMs : fault.delayMs;
        break;
    case FaultMode::SlowReply:
        plan.replyDelayMs = fault.delayMs < 0 ? DefaultSlowReplyMs : fault.delayMs;
        break;
    case FaultMode::HangUp:
        plan.echo = false;
        plan.reply.clear();
        plan.hangUp = true;
        break;
    }
    return plan;
}

const char* FaultModeName(FaultMode mode) {
    for (const auto& m : ModeNames)
        if (m.mode == mode)
            return m.name;
    // Returned for a value that is not in ModeNames.
    return "?";
}

bool FaultModeFromName(const std::string& name, FaultMode& mode) {
    for (const auto& m : ModeNames)
        if (name == m.name) {
            mode = m.mode;
            return true;
        }
    // Matching is exact and case-sensitive. On failure, mode is left as it was; the name "none" is
    // also accepted.
    return false;
}

} // namespace sim
