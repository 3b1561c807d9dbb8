#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The wire format of the block as seen from the line: 6-byte request frames
// and replies made of a status byte, a checksum byte and a payload.
namespace sim {

constexpr size_t FrameSize = 6;
using FrameBytes = std::array<uint8_t, FrameSize>;

constexpr uint8_t StartByte = 9;
constexpr uint8_t StatusAccepted = 9;

// Command codes.
constexpr uint8_t CmdReadIdentification = 0x80;
constexpr uint8_t CmdReadWorkingTimes = 0x81;
constexpr uint8_t CmdFaults = 0x83;
constexpr uint8_t CmdReadLiveData = 0x84;
constexpr uint8_t CmdSetChannel = 0x85;

// Parameter 1 of the faults command.
constexpr uint8_t FaultsRead = 0;
constexpr uint8_t FaultsClear = 1;
// Parameter 2 of the clear request that clears every stored fault.
constexpr uint8_t ClearAllFaults = 255;

// Refusal status codes a block may send instead of StatusAccepted.
constexpr uint8_t RefusalChecksum = 0x1F;
constexpr uint8_t RefusalIncorrectCommand = 0x2F;
constexpr uint8_t RefusalCancelled = 0x3F;
constexpr uint8_t RefusalPacket = 0x4F;
constexpr uint8_t RefusalUnsynchronized = 0x5F;
constexpr uint8_t RefusalAccess = 0x6F;
constexpr std::array<uint8_t, 6> RefusalCodes = {RefusalChecksum,       RefusalIncorrectCommand,
                                                 RefusalCancelled,      RefusalPacket,
                                                 RefusalUnsynchronized, RefusalAccess};
bool IsRefusalCode(uint8_t status);

constexpr int SlotCount = 16;
constexpr int FaultCount = 128;
constexpr int FaultBytes = FaultCount / 8;
constexpr int IdentificationWords = 4;
constexpr int WorkingTimeWords = 4; // whole, close to idle, partial loads, maximum loads

// Reply lengths (bytes after the echo: status, checksum, payload).
constexpr int StatusOnlyReplyLength = 1;
constexpr int ReplyHeaderLength = 2; // status and checksum
constexpr int IdentificationReplyLength = ReplyHeaderLength + IdentificationWords * 2;
constexpr int WorkingTimesReplyLength = ReplyHeaderLength + (WorkingTimeWords + 1) * 2;
constexpr int FaultsReplyLength = ReplyHeaderLength + FaultBytes;
constexpr int LiveDataReplyLength(int lastSlot) {
    return ReplyHeaderLength + (lastSlot + 1) * 2;
}

// Sum of bytes 0..4 modulo 256: the checksum a frame carries in byte 5.
uint8_t FrameChecksum(const uint8_t* frame);
bool FrameChecksumOk(const FrameBytes& frame);
// A complete frame with its checksum filled in.
FrameBytes MakeFrame(uint8_t command, uint8_t p1, uint8_t p2, uint8_t p3);
// Checksum byte of a reply: status plus every payload byte, modulo 256.
uint8_t ReplyChecksum(uint8_t status, const uint8_t* payload, size_t payloadSize);

} // namespace sim
