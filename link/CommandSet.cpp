/*
 * Builds the block's commands as TCommand values, copies one into a request frame, computes the
 * frame and reply checksums, and decodes reply payloads from the response buffer. FrameChecksum
 * covers the five bytes FillFrame writes. ReplyChecksum and the decoders expect the reply laid out
 * after the echo as status, checksum, then payload. Nothing here touches a port or a clock, so
 * every result follows from the bytes alone.
 */
#include "link/CommandSet.h"

#include <algorithm>

namespace {

constexpr int SignLimit = 32768;
constexpr float WordRange = 65536.0f;
constexpr int MillisecondsPerCount = 5;
constexpr double SecondsPerMillisecond = 0.001;

uint8_t LowByte(int32_t v) {
    return static_cast<uint8_t>(v & 0xFF);
}
uint8_t HighByte(int32_t v) {
    return static_cast<uint8_t>((v >> 8) & 0xFF);
}

// Fills every field of TCommand; only the single-fault clear passes LongWait, and all other
// commands take the default short wait.
TCommand Make(uint8_t command, uint8_t p1, uint8_t p2, uint8_t p3, int reply,
              uint8_t wait = ShortWait) {
    TCommand c;
    c.Command = command;
    c.Param1 = p1;
    c.Param2 = p2;
    c.Param3 = p3;
    c.ReplyLength = reply;
    c.Wait = wait;
    return c;
}

} // namespace

TCommand ReadIdentificationCommand() {
    return Make(CmdReadIdentification, 0, 0, 0, IdentificationReply);
}

TCommand ReadWorkingTimesCommand() {
    return Make(CmdReadWorkingTimes, 0, 0, 0, WorkingTimesReply);
}

TCommand ReadFaultsCommand() {
    return Make(CmdFaults, FaultsRead, 0, 0, FaultsReply);
}

TCommand ClearFaultCommand(uint8_t faultIndex) {
    return Make(CmdFaults, FaultsClear, faultIndex, 0, StatusOnlyReply, LongWait);
}

TCommand ClearAllFaultsCommand() {
    return Make(CmdFaults, FaultsClear, ClearAllFaultsIndex, 0, StatusOnlyReply);
}

TCommand ReadLiveDataCommand() {
    // Parameter 3 names the last slot to read. With slot 15 the reply is 16 words plus status and
    // checksum, 34 bytes, the longest the buffer holds.
    return Make(CmdReadLiveData, 0, 0, LastMeasurementSlot, LiveDataReply(LastMeasurementSlot));
}

TCommand SetChannelCommand(uint8_t slot, int32_t address) {
    // The address goes low byte first: 0x1234 gives parameter 2 = 0x34 and parameter 3 = 0x12.
    // Bits above the low 16 are dropped.
    return Make(CmdSetChannel, slot, LowByte(address), HighByte(address), StatusOnlyReply);
}

void FillFrame(TRequestFrame& frame, const TCommand& command) {
    frame[0] = StartByte;
    frame[1] = command.Command;
    frame[2] = command.Param1;
    frame[3] = command.Param2;
    frame[4] = command.Param3;
}

uint8_t FrameChecksum(const TRequestFrame& frame) {
    unsigned sum = 0;
    // Byte 5 is where the result is stored, so only bytes 0 to 4 are summed; the cast keeps the
    // low 8 bits.
    for (int i = 0; i < RequestSize - 1; ++i)
        sum += frame[i];
    return static_cast<uint8_t>(sum);
}

uint8_t ReplyChecksum(const TResponseBuffer& buffer, int replyLength) {
    // Any length asked for sums no further than the buffer reaches.
    const int end = EchoSize + std::clamp(replyLength, 0, ResponseBufferSize - EchoSize);
    // The reply length counts status and checksum, so the payload ends at EchoSize + length. For
    // example, the identification reply of 10 sums the status at 6 and bytes 8 to 15, skipping the
    // checksum at 7.
    unsigned sum = buffer[StatusOffset];
    for (int i = PayloadOffset; i < end; ++i)
        sum += buffer[i];
    return static_cast<uint8_t>(sum);
}

uint16_t PayloadWord(const TResponseBuffer& buffer, int word) {
    // The buffer holds (40 − 8) / 2 = 16 payload words; an index outside 0..15 gives 0 rather than
    // reading past the end.
    if (word < 0 || word >= (ResponseBufferSize - PayloadOffset) / 2)
        return 0;
    const int at = PayloadOffset + 2 * word;
    // Little-endian: bytes 0x34 then 0x12 give 0x1234.
    return static_cast<uint16_t>(buffer[at] | buffer[at + 1] << 8);
}

TIdentification DecodeIdentification(const TResponseBuffer& buffer) {
    TIdentification id;
    id.ProgramVersion = PayloadWord(buffer, 0);
    id.CalibrateVersion = PayloadWord(buffer, 1);
    id.RevisionCode = PayloadWord(buffer, 2);
    id.ApplicationIdentifier = PayloadWord(buffer, 3);
    return id;
}

TWorkingTimes DecodeWorkingTimes(const TResponseBuffer& buffer) {
    TWorkingTimes t;
    t.Whole = PayloadWord(buffer, 0);
    t.NearIdle = PayloadWord(buffer, 1);
    t.PartialLoads = PayloadWord(buffer, 2);
    t.MaximumLoads = PayloadWord(buffer, 3);
    t.RackZeroWord = PayloadWord(buffer, 4);
    return t;
}

int RackZeroShown(uint16_t rackZeroWord) {
    // Drops the low RackZeroShift bits: 0x0123 becomes 0x12, shown as 18.
    return rackZeroWord >> RackZeroShift;
}

bool FaultIsSet(const TResponseBuffer& buffer, int faultIndex) {
    if (faultIndex < 0 || faultIndex >= FaultCount)
        return false;
    // For example, index 11 is bit 3 of the second payload byte.
    return (buffer[PayloadOffset + faultIndex / 8] >> (faultIndex % 8)) & 1;
}

uint16_t LiveDataWord(const TResponseBuffer& buffer, int slot) {
    if (slot < 0 || slot >= MeasurementSlots)
        return 0;
    return PayloadWord(buffer, slot);
}

float ChannelValue(uint16_t raw, bool isSigned, float divisor) {
    float v = raw;
    // For example, with raw 65535, signed and divisor 10, the value is 65535 − 65536 = −1 and then
    // −0.1; unsigned it gives 6553.5.
    if (isSigned && raw > SignLimit)
        v = v - WordRange;
    v = v / divisor;
    return v;
}

float OperationTimeSeconds(uint16_t raw) {
    // The largest raw, 65535, gives 327675 ms in 32 bits, then 327.675 s after the double multiply
    // and the cast to float.
    const int32_t millis = MillisecondsPerCount * int32_t(raw);
    return static_cast<float>(millis * SecondsPerMillisecond);
}
