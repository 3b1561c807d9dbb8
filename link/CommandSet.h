#pragma once

#include "catalogue/FaultCatalogue.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The wire format between the program and the block: the 6-byte request,
// the reply after the line's echo, and every command the program sends.
// Plain functions without input or output, so they are tested on bytes.

constexpr uint8_t StartByte = 9; // first request byte, and the acknowledge status
constexpr int RequestSize = 6;   // start, command, three parameters, checksum
constexpr int EchoSize = RequestSize;
constexpr int ResponseBufferSize = 40;       // echo + the longest reply (34)
constexpr int StatusOffset = EchoSize;       // buffer offset of the status byte
constexpr int ChecksumOffset = EchoSize + 1; // buffer offset of the reply checksum
constexpr int PayloadOffset = EchoSize + 2;  // buffer offset of the first payload byte

constexpr uint8_t CmdReadIdentification = 0x80;
constexpr uint8_t CmdReadWorkingTimes = 0x81;
constexpr uint8_t CmdFaults = 0x83;
constexpr uint8_t CmdReadLiveData = 0x84;
constexpr uint8_t CmdSetChannel = 0x85;

constexpr uint8_t FaultsRead = 0;  // parameter 1 of 0x83: read the fault bits
constexpr uint8_t FaultsClear = 1; // parameter 1 of 0x83: clear one or all
constexpr uint8_t ClearAllFaultsIndex = 255;
constexpr int FaultBytes = FaultCount / 8;

constexpr int MeasurementSlots = 16;
constexpr uint8_t LastMeasurementSlot = MeasurementSlots - 1;

// Reply lengths: status + checksum + payload, or 1 for the status alone.
constexpr int StatusOnlyReply = 1;
constexpr int IdentificationReply = 2 + 8;
constexpr int WorkingTimesReply = 2 + 10;
constexpr int FaultsReply = 2 + FaultBytes;
constexpr int LiveDataReply(int lastSlot) {
    return (lastSlot + 1) * 2 + 2;
}

// Pause before reading: the long one is for clearing a single fault.
constexpr uint8_t ShortWait = 0;
constexpr uint8_t LongWait = 1;

// Status bytes by which the block refuses a request.
constexpr std::array<uint8_t, 6> RefusalCodes = {0x1F, 0x2F, 0x3F, 0x4F, 0x5F, 0x6F};

// The request frame; one global instance is sent by the exchange.
struct TRequestFrame {
    uint8_t Bytes[RequestSize] = {};
    uint8_t& operator[](std::size_t i) { return Bytes[i]; }
    uint8_t operator[](std::size_t i) const { return Bytes[i]; }
};

// Echo, status, checksum and payload of the last read; never cleared.
struct TResponseBuffer {
    uint8_t Bytes[ResponseBufferSize] = {};
    uint8_t& operator[](std::size_t i) { return Bytes[i]; }
    uint8_t operator[](std::size_t i) const { return Bytes[i]; }
};

// One request as the caller prepares it: bytes 0..4 of the frame, the reply
// length to ask for, and the wait flag.
struct TCommand {
    uint8_t Command = 0;
    uint8_t Param1 = 0;
    uint8_t Param2 = 0;
    uint8_t Param3 = 0;
    int ReplyLength = StatusOnlyReply;
    uint8_t Wait = ShortWait;
};

TCommand ReadIdentificationCommand();
TCommand ReadWorkingTimesCommand();
TCommand ReadFaultsCommand();
TCommand ClearFaultCommand(uint8_t faultIndex); // with the long wait
TCommand ClearAllFaultsCommand();
TCommand ReadLiveDataCommand();
TCommand SetChannelCommand(uint8_t slot, int32_t address);

// Puts start byte and command bytes 0..4 into the frame.
void FillFrame(TRequestFrame& frame, const TCommand& command);

// (byte 0 + .. + byte 4) mod 256.
uint8_t FrameChecksum(const TRequestFrame& frame);

// (status + every payload byte) mod 256 for a reply of the given length.
uint8_t ReplyChecksum(const TResponseBuffer& buffer, int replyLength);

// Payload decoding; word i is the little-endian word at payload byte 2i.
uint16_t PayloadWord(const TResponseBuffer& buffer, int word);

struct TIdentification {
    uint16_t ProgramVersion = 0;
    uint16_t CalibrateVersion = 0;
    uint16_t RevisionCode = 0;
    uint16_t ApplicationIdentifier = 0;
};
TIdentification DecodeIdentification(const TResponseBuffer& buffer);

// Working times in sixteenths of an hour, and the rack zero word.
struct TWorkingTimes {
    uint16_t Whole = 0;
    uint16_t NearIdle = 0;
    uint16_t PartialLoads = 0;
    uint16_t MaximumLoads = 0;
    uint16_t RackZeroWord = 0;
};
constexpr float HoursPerWorkingTimeUnit = 0.0625f;
constexpr int RackZeroShift = 4;
TWorkingTimes DecodeWorkingTimes(const TResponseBuffer& buffer);
int RackZeroShown(uint16_t rackZeroWord);

// Fault index i is bit (i mod 8) of payload byte (i div 8).
bool FaultIsSet(const TResponseBuffer& buffer, int faultIndex);

// Word of measurement slot s in a read live data reply.
uint16_t LiveDataWord(const TResponseBuffer& buffer, int slot);

// A channel's value: the sign rule (above 32768 is negative for signed
// quantities; 32768 itself stays positive), then the divisor, all in single
// precision.
float ChannelValue(uint16_t raw, bool isSigned, float divisor);

// Operation time in seconds: 5 ms per count, stored in single precision.
float OperationTimeSeconds(uint16_t raw);
