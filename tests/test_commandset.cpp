// Request frames, reply checksums and payload decoding of every command.
#include "link/CommandSet.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Builds the six request bytes for a command. The checksum is written into byte 5 here, so each
// expected frame checks FillFrame and FrameChecksum together.
std::vector<uint8_t> FrameOf(const TCommand& c) {
    TRequestFrame f;
    FillFrame(f, c);
    f[5] = FrameChecksum(f);
    return std::vector<uint8_t>(f.Bytes, f.Bytes + RequestSize);
}

// Puts a reply (status first) behind a 6-byte echo.
TResponseBuffer Reply(const std::vector<uint8_t>& reply) {
    TResponseBuffer b;
    for (size_t i = 0; i < reply.size(); ++i)
        b[EchoSize + i] = reply[i];
    return b;
}

} // namespace

TEST(CommandSet, FramesOfEveryCommand) {
    struct Case {
        const char* name;
        TCommand command;
        std::vector<uint8_t> frame;
        int replyLength;
        uint8_t wait;
    };
    // Byte 5 is the low byte of the sum of bytes 0 to 4: 09+83+01+7F = 0x10C gives 0C, and
    // 09+85+00+B0+F6 = 0x234 gives 34. SetChannelCommand puts the channel in byte 2 and the value
    // low byte first in bytes 3 and 4. ReplyLength counts from the status byte on: 10 = 2 + four
    // words, 18 = 2 + 16 fault bytes, 34 = 2 + 32 live-data bytes. Among these cases, only
    // clearing a single fault carries a Wait of 1.
    const Case cases[] = {
        {"09 80 00 00 00 89", ReadIdentificationCommand(), {0x09, 0x80, 0, 0, 0, 0x89}, 10, 0},
        {"09 81 00 00 00 8A", ReadWorkingTimesCommand(), {0x09, 0x81, 0, 0, 0, 0x8A}, 12, 0},
        {"09 83 00 00 00 8C", ReadFaultsCommand(), {0x09, 0x83, 0, 0, 0, 0x8C}, 18, 0},
        {"09 83 01 00 00 8D", ClearFaultCommand(0), {0x09, 0x83, 1, 0, 0, 0x8D}, 1, 1},
        {"09 83 01 7F 00 0C", ClearFaultCommand(127), {0x09, 0x83, 1, 0x7F, 0, 0x0C}, 1, 1},
        {"09 83 01 FF 00 8C", ClearAllFaultsCommand(), {0x09, 0x83, 1, 0xFF, 0, 0x8C}, 1, 0},
        {"09 84 00 00 0F 9C", ReadLiveDataCommand(), {0x09, 0x84, 0, 0, 0x0F, 0x9C}, 34, 0},
        {"09 85 00 B0 F6 34 (wraps)",
         SetChannelCommand(0, 0xF6B0),
         {0x09, 0x85, 0, 0xB0, 0xF6, 0x34},
         1,
         0},
        {"09 85 0F 7E F6 11",
         SetChannelCommand(15, 0xF67E),
         {0x09, 0x85, 0x0F, 0x7E, 0xF6, 0x11},
         1,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FrameOf(c.command), c.frame);
        EXPECT_EQ(c.command.ReplyLength, c.replyLength);
        EXPECT_EQ(c.command.Wait, c.wait);
    }
}

TEST(CommandSet, ReplyChecksumCoversStatusAndPayloadOnly) {
    // The sum takes the status byte and bytes 2 up to the length, skipping byte 1: 09 + 01 + 02 =
    // 0C, and the 0xEE is left out.
    TResponseBuffer b = Reply({0x09, 0xEE, 0x01, 0x02});
    EXPECT_EQ(ReplyChecksum(b, 4), 0x0C);
    // 09 + FF + FF + 02 = 0x209, of which only the low byte 09 is kept.
    b = Reply({0x09, 0x00, 0xFF, 0xFF, 0x02});
    EXPECT_EQ(ReplyChecksum(b, 5), 0x09); // wraps modulo 256
}

TEST(CommandSet, LengthsAndIndexesPastTheBufferStayInside) {
    std::vector<uint8_t> reply(ResponseBufferSize - EchoSize, 0x01);
    reply[0] = 0x09;
    const TResponseBuffer b = Reply(reply);
    // Status 9 plus 32 payload bytes of 1, however far past the buffer.
    EXPECT_EQ(ReplyChecksum(b, 34), 0x29);
    // Lengths are held inside the buffer. The largest int sums the same status byte and 32 payload
    // bytes as 34 does, and the most negative int sums only the status byte.
    EXPECT_EQ(ReplyChecksum(b, 2147483647), 0x29);
    EXPECT_EQ(ReplyChecksum(b, -2147483647 - 1), 0x09);
    // Word 15 holds the last two of the 32 payload bytes. Any word index from 16 upward, or below
    // zero, reads as 0.
    EXPECT_EQ(PayloadWord(b, 15), 0x0101);
    EXPECT_EQ(PayloadWord(b, 16), 0);
    EXPECT_EQ(PayloadWord(b, 2147483647), 0);
    EXPECT_EQ(PayloadWord(b, -1391853534), 0);
}

TEST(CommandSet, DecodesIdentificationAndWorkingTimes) {
    // Words are little-endian and unsigned: 34 12 gives 0x1234, and 00 80 gives 0x8000.
    const TIdentification id =
        DecodeIdentification(Reply({9, 0, 0x34, 0x12, 0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80}));
    EXPECT_EQ(id.ProgramVersion, 0x1234);
    EXPECT_EQ(id.CalibrateVersion, 1);
    EXPECT_EQ(id.RevisionCode, 0xFFFF);
    EXPECT_EQ(id.ApplicationIdentifier, 0x8000);

    const TWorkingTimes t =
        DecodeWorkingTimes(Reply({9, 0, 160, 0, 16, 0, 32, 0, 0xFF, 0xFF, 0x23, 0x01}));
    EXPECT_EQ(t.Whole * HoursPerWorkingTimeUnit, 10.0f);
    EXPECT_EQ(t.NearIdle, 16);
    EXPECT_EQ(t.PartialLoads, 32);
    EXPECT_EQ(t.MaximumLoads, 0xFFFF);
    EXPECT_EQ(RackZeroShown(t.RackZeroWord), 18);
}

TEST(CommandSet, DecodesFaultBits) {
    // The fault bytes start at index 2 after the status byte. 0x05 sets bits 0 and 2 of the first
    // fault byte, and 0x80 in byte 15 sets fault 15 × 8 + 7 = 127.
    std::vector<uint8_t> reply(2 + FaultBytes, 0);
    reply[0] = 9;
    reply[2] = 0x05;
    reply[2 + 15] = 0x80;
    const TResponseBuffer b = Reply(reply);
    std::vector<int> set;
    for (int i = 0; i < FaultCount; ++i)
        if (FaultIsSet(b, i))
            set.push_back(i);
    EXPECT_EQ(set, (std::vector<int>{0, 2, 127}));
}

TEST(CommandSet, LiveDataWordsAndTheSignRule) {
    std::vector<uint8_t> reply = {9, 0};
    // Slot s gets bytes s and 0xA0+s, so its little-endian word is (0xA0+s) << 8 | s; slot 15
    // gives 0xAF0F.
    for (int s = 0; s < MeasurementSlots; ++s) {
        reply.push_back(uint8_t(s));
        reply.push_back(uint8_t(0xA0 + s));
    }
    const TResponseBuffer b = Reply(reply);
    EXPECT_EQ(LiveDataWord(b, 0), 0xA000);
    EXPECT_EQ(LiveDataWord(b, 15), 0xAF0F);

    struct Case {
        uint16_t raw;
        bool isSigned;
        float divisor;
        float value;
    };
    // Signed words read as two's complement except 0x8000, which stays +32768 while 0x8001 is
    // -32767. The divisor applies afterwards: 0xFF00 is -256, giving -1; 0x0180 is 384, giving
    // 1.5; 0x0020 is 32, giving 0.125.
    const Case cases[] = {
        {0x8000, true, 1, 32768.0f},  {0x8001, true, 1, -32767.0f}, {0xFFFF, true, 1, -1.0f},
        {0xFFFF, false, 1, 65535.0f}, {0xFF00, true, 256, -1.0f},   {0x0180, true, 256, 1.5f},
        {0x0280, false, 256, 2.5f},   {0xFFF6, true, 1, -10.0f},    {0x0020, true, 256, 0.125f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChannelValue(c.raw, c.isSigned, c.divisor), c.value) << std::hex << c.raw;

    // Each unit is 0.005 s, so 2600 units are 13 s exactly. In single precision one unit lands
    // just below 0.005, which is why 1 and 12345 are bounded from above instead of compared.
    EXPECT_EQ(OperationTimeSeconds(2600), 13.0f);
    EXPECT_LT(double(OperationTimeSeconds(1)), 0.005); // single precision, just below
    EXPECT_LT(double(OperationTimeSeconds(12345)), 61.725);
}
