/*
 * Models the block as a word for every 16-bit address, plus slot bindings, a fault bitset, working
 * times and identification, and turns each request frame into reply bytes. Answer dispatches on
 * the command byte. Reads build a little-endian payload and wrap it with AcceptedReply, clears and
 * slot binds change state and return the bare status, and anything else gets a one-byte refusal.
 * The engine hours word and rack zero live in memory itself, so SetWord at those addresses changes
 * what the working times reply reports.
 */
#include "sim/BlockModel.h"

#include "catalogue/ParameterCatalogue.h"

namespace sim {

namespace {

// One word per 16-bit address, so any uint16_t indexes memory_ directly in Word, SetWord and the
// live data reads.
constexpr size_t AddressSpace = 0x10000;

// Faults stored when the block starts: a coolant sensor fault and two more.
constexpr int DefaultFaults[] = {0, 3, 20};

constexpr Identification DefaultIdent{412, 37, 3, 1201};
// 1234.5 h in all; 300 h near idle, 610 h partial loads, 200 h maximum loads.
constexpr WorkingTimes DefaultTimes{19752, 4800, 9760, 3200};
constexpr uint16_t DefaultRackZero = 0x0123;

// Low byte first: 0x1234 is sent as 0x34, then 0x12.
void PutWord(std::vector<uint8_t>& out, uint16_t w) {
    out.push_back(uint8_t(w & 0xFF));
    out.push_back(uint8_t(w >> 8));
}

// A single status byte with no checksum, like the status-only replies.
std::vector<uint8_t> Refusal() {
    return {RefusalIncorrectCommand};
}

} // namespace

BlockModel::BlockModel() : memory_(AddressSpace, 0) {
    LoadDefaults();
}

void BlockModel::LoadDefaults() {
    // Memory is cleared first so words set before a reset do not survive it; times and rack zero
    // are written afterwards because they live in memory.
    std::fill(memory_.begin(), memory_.end(), 0);
    slots_[0] = OperationTimeWord;
    for (int s = 1; s < SlotCount; ++s)
        slots_[size_t(s)] = uint16_t(ParameterCatalogue[s - 1].Address);
    faults_.reset();
    for (int f : DefaultFaults)
        faults_.set(size_t(f));
    SetTimes(DefaultTimes);
    ident_ = DefaultIdent;
    SetRackZero(DefaultRackZero);
}

uint16_t BlockModel::SlotAddress(int slot) const {
    // A slot out of range reads as address 0 instead of failing.
    return slot >= 0 && slot < SlotCount ? slots_[size_t(slot)] : 0;
}

void BlockModel::SetSlotAddress(int slot, uint16_t address) {
    if (slot >= 0 && slot < SlotCount)
        slots_[size_t(slot)] = address;
}

bool BlockModel::Fault(int index) const {
    return index >= 0 && index < FaultCount && faults_.test(size_t(index));
}

void BlockModel::SetFault(int index, bool on) {
    if (index >= 0 && index < FaultCount)
        faults_.set(size_t(index), on);
}

std::array<uint8_t, FaultBytes> BlockModel::FaultPayload() const {
    std::array<uint8_t, FaultBytes> bytes{};
    // Fault i sets bit i % 8 of byte i / 8; for example, fault 20 is bit 4 of byte 2.
    for (int i = 0; i < FaultCount; ++i)
        if (faults_.test(size_t(i)))
            bytes[size_t(i / 8)] |= uint8_t(1u << (i % 8));
    return bytes;
}

WorkingTimes BlockModel::Times() const {
    WorkingTimes t = times_;
    // The whole time comes from memory, so engine updates and SetWord at EngineHoursWord show
    // here; times_.whole may be older.
    t.whole = memory_[EngineHoursWord];
    return t;
}

void BlockModel::SetTimes(const WorkingTimes& times) {
    times_ = times;
    memory_[EngineHoursWord] = times.whole;
}

std::vector<uint8_t> BlockModel::AcceptedReply(const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> reply;
    reply.reserve(ReplyHeaderLength + payload.size());
    reply.push_back(StatusAccepted);
    // The checksum covers the status and the payload, and it goes before the payload.
    reply.push_back(ReplyChecksum(StatusAccepted, payload.data(), payload.size()));
    for (uint8_t b : payload)
        reply.push_back(b);
    return reply;
}

std::vector<uint8_t> BlockModel::Answer(const FrameBytes& frame) {
    // Only bytes 1..4 are used; the start byte and checksum are not looked at here.
    const uint8_t command = frame[1], p1 = frame[2], p2 = frame[3], p3 = frame[4];
    std::vector<uint8_t> payload;
    switch (command) {
    case CmdReadIdentification:
        PutWord(payload, ident_.programVersion);
        PutWord(payload, ident_.calibrationVersion);
        PutWord(payload, ident_.revisionCode);
        PutWord(payload, ident_.applicationId);
        return AcceptedReply(payload);
    case CmdReadWorkingTimes: {
        const WorkingTimes t = Times();
        PutWord(payload, t.whole);
        PutWord(payload, t.closeToIdle);
        PutWord(payload, t.partialLoads);
        PutWord(payload, t.maximumLoads);
        // The fifth word is the rack zero, which is why WorkingTimesReplyLength counts
        // WorkingTimeWords + 1.
        PutWord(payload, RackZero());
        return AcceptedReply(payload);
    }
    case CmdFaults:
        if (p1 == FaultsRead) {
            const auto bytes = FaultPayload();
            return AcceptedReply(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        }
        // Any p1 other than read or clear is refused, and so is a clear whose p2 is neither a
        // fault index 0..127 nor ClearAllFaults; for example, p2 = 128 is refused.
        if (p1 != FaultsClear || (p2 >= FaultCount && p2 != ClearAllFaults))
            return Refusal();
        if (p2 == ClearAllFaults)
            faults_.reset();
        else
            faults_.reset(p2);
        return {StatusAccepted};
    case CmdReadLiveData:
        if (p3 >= SlotCount)
            return Refusal();
        // p3 is the last slot sent: p3 = 2 returns slots 0..2, which is 6 payload bytes, 8 in all,
        // matching LiveDataReplyLength(2).
        for (int s = 0; s <= p3; ++s)
            PutWord(payload, memory_[slots_[size_t(s)]]);
        return AcceptedReply(payload);
    case CmdSetChannel:
        if (p1 >= SlotCount)
            return Refusal();
        // p2 is the low byte and p3 the high byte: p2 = 0x98, p3 = 0xF6 binds the slot to 0xF698.
        slots_[p1] = uint16_t(p2 | (p3 << 8));
        return {StatusAccepted};
    default:
        return Refusal();
    }
}

} // namespace sim
