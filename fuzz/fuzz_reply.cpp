// libFuzzer target: the verdict on a read and the payload decoders, fed
// with any request, any buffer, any byte count and any reply length.
//
// Input: reply length (4 bytes, little-endian, any value), byte count of the
// read (1 byte), flags (1 byte: bit 0 = signed channel), divisor (4 bytes,
// float bits), request (6 bytes), response buffer (the rest, at most 40
// bytes; missing bytes are zero).
#include "link/CommandSet.h"
#include "link/ReplyVerdict.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int LongestReply = ResponseBufferSize - EchoSize;

// Reads the input front to back; past the end every byte is zero.
struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    uint32_t Word32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(Byte()) << (8 * i);
        return v;
    }
};

void Check(bool ok) {
    if (!ok)
        std::abort();
}

// The rules a good reply meets, written out once more without the code
// under test: the whole reply read, the echo our request, status 9, and the
// checksum over status and payload.
bool LooksGood(const TRequestFrame& request, const TResponseBuffer& response, uint32_t got,
               int replyLength) {
    if (got < uint32_t(EchoSize + replyLength))
        return false;
    for (int i = 0; i < EchoSize; ++i)
        if (response[i] != request[i])
            return false;
    if (response[6] != 9)
        return false;
    if (replyLength == 1)
        return true;
    unsigned sum = response[6];
    for (int i = 8; i < EchoSize + replyLength; ++i)
        sum += response[i];
    return uint8_t(sum) == response[7];
}

uint16_t WordAt(const TResponseBuffer& b, int at) {
    return uint16_t(b[size_t(at)] | b[size_t(at) + 1] << 8);
}

void Decoders(const TResponseBuffer& response, bool isSigned, float divisor) {
    const TIdentification id = DecodeIdentification(response);
    Check(id.ProgramVersion == WordAt(response, 8) && id.CalibrateVersion == WordAt(response, 10) &&
          id.RevisionCode == WordAt(response, 12) &&
          id.ApplicationIdentifier == WordAt(response, 14));

    const TWorkingTimes t = DecodeWorkingTimes(response);
    Check(t.Whole == WordAt(response, 8) && t.RackZeroWord == WordAt(response, 16));
    Check(RackZeroShown(t.RackZeroWord) == t.RackZeroWord / 16);

    for (int i = -2; i < 130; ++i) {
        const bool set = FaultIsSet(response, i);
        if (i < 0 || i > 127)
            Check(!set);
        else
            Check(set == (((response[size_t(8 + i / 8)] >> (i % 8)) & 1) != 0));
    }

    for (int s = -2; s < 18; ++s) {
        const uint16_t w = LiveDataWord(response, s);
        if (s < 0 || s > 15)
            Check(w == 0);
        else
            Check(w == WordAt(response, 8 + 2 * s));
    }
    for (int w = -2; w < 20; ++w)
        (void)PayloadWord(response, w); // never reads past the buffer

    for (int s = 0; s < 16; ++s) {
        const uint16_t raw = LiveDataWord(response, s);
        const float seconds = OperationTimeSeconds(raw);
        Check(seconds >= 0.0f && seconds <= 327.68f);

        const float v = ChannelValue(raw, isSigned, divisor);
        if (!std::isfinite(divisor) || divisor <= 0.0f)
            continue;
        // The sign rule: only a signed word above 32768 turns negative.
        if (isSigned && raw > 32768)
            Check(v <= 0.0f);
        else
            Check(v >= 0.0f);
        const float one = ChannelValue(raw, isSigned, 1.0f);
        Check(one == (isSigned && raw > 32768 ? float(int(raw) - 65536) : float(raw)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    const int32_t anyLength = int32_t(in.Word32());
    const uint32_t got = in.Byte();
    const uint8_t flags = in.Byte();
    float divisor;
    const uint32_t divisorBits = in.Word32();
    std::memcpy(&divisor, &divisorBits, sizeof divisor);

    TRequestFrame request;
    for (int i = 0; i < RequestSize; ++i)
        request[size_t(i)] = in.Byte();
    TResponseBuffer response;
    for (int i = 0; i < ResponseBufferSize; ++i)
        response[size_t(i)] = in.Byte();

    // Any length must be judged without a fault; the lengths the exchange
    // uses (1 to 34) must be judged right.
    const TReplyVerdict any = JudgeReply(request, response, got, anyLength);
    (void)ReplyChecksum(response, anyLength);
    const int replyLength = 1 + int(uint32_t(anyLength) % uint32_t(LongestReply));
    const TReplyVerdict verdict = JudgeReply(request, response, got, replyLength);
    Check((verdict == TReplyVerdict::Good) == LooksGood(request, response, got, replyLength));
    if (got <= uint32_t(EchoSize))
        Check(verdict == TReplyVerdict::NoData);
    if (anyLength == replyLength)
        Check(any == verdict);

    // The frame the exchange sends: checksum of bytes 0..4.
    TRequestFrame frame;
    FillFrame(frame, SetChannelCommand(request[2], int32_t(anyLength)));
    Check(frame[0] == 9 && frame[1] == 0x85 && frame[2] == request[2] &&
          frame[3] == uint8_t(anyLength) && frame[4] == uint8_t(uint32_t(anyLength) >> 8));
    Check(FrameChecksum(frame) == uint8_t(frame[0] + frame[1] + frame[2] + frame[3] + frame[4]));

    // Any index is answered without a fault: nothing outside the payload.
    Check(anyLength < 0 || anyLength > 15 ? LiveDataWord(response, anyLength) == 0 : true);
    Check(anyLength < 0 || anyLength > 127 ? !FaultIsSet(response, anyLength) : true);
    Check(anyLength < 0 || anyLength > 15 ? PayloadWord(response, anyLength) == 0 : true);

    Decoders(response, (flags & 1) != 0, divisor);
    return 0;
}
