#pragma once

#include "sim/BlockWire.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

namespace sim {

struct WorkingTimes {
    // Sixteenths of an hour. The whole time is the engine hours word in memory.
    uint16_t whole = 0;
    uint16_t closeToIdle = 0;
    uint16_t partialLoads = 0;
    uint16_t maximumLoads = 0;
};

struct Identification {
    uint16_t programVersion = 0;
    uint16_t calibrationVersion = 0;
    uint16_t revisionCode = 0;
    uint16_t applicationId = 0;
};

// Memory word addresses the block reports outside the live data slots.
constexpr uint16_t OperationTimeWord = 0xF6B0; // counts of 5 ms
constexpr uint16_t EngineHoursWord = 0xF698;   // whole working time, sixteenths of an hour
constexpr uint16_t RackZeroWord = 0xF6B6;      // rack zero position, upper 12 bits

// The state of the block behind the line and its answers to request frames.
// Holds a word for every 16-bit address, the 16 measurement slots, the 128
// stored faults, the working times and the identification. Not locked: the
// simulator serialises access.
class BlockModel {
public:
    BlockModel();

    // Plausible values for a warm engine at idle, a few stored faults, slot 0
    // on the operation time counter and slots 1..15 on catalogue rows 0..14.
    void LoadDefaults();

    uint16_t Word(uint16_t address) const { return memory_[address]; }
    void SetWord(uint16_t address, uint16_t value) { memory_[address] = value; }

    uint16_t SlotAddress(int slot) const;
    void SetSlotAddress(int slot, uint16_t address);

    bool Fault(int index) const;
    void SetFault(int index, bool on);
    void ClearFaults() { faults_.reset(); }
    // The 16 fault bytes as the read faults reply carries them.
    std::array<uint8_t, FaultBytes> FaultPayload() const;

    WorkingTimes Times() const;
    void SetTimes(const WorkingTimes& times);
    Identification Ident() const { return ident_; }
    void SetIdent(const Identification& ident) { ident_ = ident; }
    uint16_t RackZero() const { return memory_[RackZeroWord]; }
    void SetRackZero(uint16_t word) { memory_[RackZeroWord] = word; }

    // The reply to one valid frame (status, then checksum and payload when
    // the reply is longer than the status byte). Applies its effect first
    // (bind a slot, clear faults). Frames the block cannot serve (unknown
    // command, parameters out of range) get the status RefusalIncorrectCommand.
    std::vector<uint8_t> Answer(const FrameBytes& frame);

    // Builds a reply with status StatusAccepted, its checksum and payload.
    static std::vector<uint8_t> AcceptedReply(const std::vector<uint8_t>& payload);

private:
    std::vector<uint16_t> memory_;
    std::array<uint16_t, SlotCount> slots_{};
    std::bitset<FaultCount> faults_;
    WorkingTimes times_; // whole is kept in memory at EngineHoursWord
    Identification ident_;
};

} // namespace sim
