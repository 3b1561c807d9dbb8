// The simulated block without the line: frames, replies, checksums, slots,
// stored faults, the receiver's resynchronisation and the engine's clocks.

#include "sim/BlockModel.h"
#include "sim/BlockWire.h"
#include "sim/EngineModel.h"
#include "sim/FrameReceiver.h"

#include "catalogue/ParameterCatalogue.h"

#include <functional>
#include <gtest/gtest.h>

using namespace sim;
using Bytes = std::vector<uint8_t>;

namespace {

// Copies the fixed frame array into a vector for comparison.
Bytes ToBytes(const FrameBytes& f) {
    return Bytes(f.begin(), f.end());
}

// Reads payload word `word`, low byte first, after the status and checksum bytes; bytes 0x28, 0x0A
// give 2600.
uint16_t WordAt(const Bytes& reply, size_t word) {
    return uint16_t(reply[ReplyHeaderLength + 2 * word] |
                    (reply[ReplyHeaderLength + 2 * word + 1] << 8));
}

} // namespace

TEST(SimWire, ExampleFramesCarryTheirChecksums) {
    // Each frame ends with the low byte of the sum of its first five bytes: 0x09+0x83+0x01+0xFF =
    // 0x18C gives 0x8C, and 0x09+0x85+0xB0+0xF6 = 0x234 gives 0x34.
    struct Row {
        const char* name;
        FrameBytes frame;
        Bytes wire;
    } rows[] = {
        {"read identification", MakeFrame(0x80, 0, 0, 0), {0x09, 0x80, 0x00, 0x00, 0x00, 0x89}},
        {"read working times", MakeFrame(0x81, 0, 0, 0), {0x09, 0x81, 0x00, 0x00, 0x00, 0x8A}},
        {"read faults", MakeFrame(0x83, 0, 0, 0), {0x09, 0x83, 0x00, 0x00, 0x00, 0x8C}},
        {"clear all faults", MakeFrame(0x83, 1, 0xFF, 0), {0x09, 0x83, 0x01, 0xFF, 0x00, 0x8C}},
        {"clear fault 0", MakeFrame(0x83, 1, 0, 0), {0x09, 0x83, 0x01, 0x00, 0x00, 0x8D}},
        {"read live data", MakeFrame(0x84, 0, 0, 15), {0x09, 0x84, 0x00, 0x00, 0x0F, 0x9C}},
        {"set channel 0 (wraps)",
         MakeFrame(0x85, 0, 0xB0, 0xF6),
         {0x09, 0x85, 0x00, 0xB0, 0xF6, 0x34}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ToBytes(row.frame), row.wire);
        FrameBytes wire;
        std::copy(row.wire.begin(), row.wire.end(), wire.begin());
        EXPECT_TRUE(FrameChecksumOk(wire));
        // Changing only the checksum byte makes the frame fail.
        ++wire[5];
        EXPECT_FALSE(FrameChecksumOk(wire));
    }
    const uint8_t payload[] = {0x01, 0x02};
    // Reply checksum is the low byte of status plus payload: 0x0C = 0x09 + 0x01 + 0x02, with 0x09
    // the status that begins the replies below.
    EXPECT_EQ(ReplyChecksum(StatusAccepted, payload, 2), 0x0C);
}

// Every command against a block in a known state, reply bytes written out
// in full so that a wrong checksum or layout shows.
TEST(SimBlockModel, AnswersEveryCommand) {
    // Each row gets a fresh model, so no setup carries over, and the whole reply is compared byte
    // for byte, status first.
    struct Row {
        const char* name;
        std::function<void(BlockModel&)> setup;
        FrameBytes frame;
        Bytes reply;
    } rows[] = {
        {"identification",
         [](BlockModel& m) {
             m.SetIdent({0x0102, 0, 0xFFFF, 7});
         },
         MakeFrame(0x80, 0, 0, 0),
         {0x09, 0x11, 0x02, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x07, 0x00}},
        {"working times and rack zero",
         [](BlockModel& m) {
             m.SetTimes({160, 32, 48, 16});
             m.SetRackZero(0x0123);
         },
         MakeFrame(0x81, 0, 0, 0),
         {0x09, 0x2D, 0xA0, 0x00, 0x20, 0x00, 0x30, 0x00, 0x10, 0x00, 0x23, 0x01}},
        {"faults 0, 2 and 127",
         [](BlockModel& m) {
             // Cleared first because a new model holds stored faults. Faults 0 and 2 give 0x05 in
             // the first byte and 127 gives 0x80 in the sixteenth; checksum 0x8E = 0x09+0x05+0x80.
             m.ClearFaults();
             m.SetFault(0, true);
             m.SetFault(2, true);
             m.SetFault(127, true);
         },
         MakeFrame(0x83, 0, 0, 0),
         {0x09, 0x8E, 0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}},
        {"clear one fault", nullptr, MakeFrame(0x83, 1, 3, 0), {0x09}},
        {"clear all faults", nullptr, MakeFrame(0x83, 1, 0xFF, 0), {0x09}},
        {"set channel", nullptr, MakeFrame(0x85, 15, 0xDC, 0xF6), {0x09}},
        {"unknown command", nullptr, MakeFrame(0x82, 0, 0, 0), {RefusalIncorrectCommand}},
        {"slot out of range", nullptr, MakeFrame(0x85, 16, 0, 0), {RefusalIncorrectCommand}},
        {"fault index out of range",
         nullptr,
         MakeFrame(0x83, 1, 128, 0),
         {RefusalIncorrectCommand}},
        {"faults sub-command 2", nullptr, MakeFrame(0x83, 2, 0, 0), {RefusalIncorrectCommand}},
        {"live data past slot 15", nullptr, MakeFrame(0x84, 0, 0, 16), {RefusalIncorrectCommand}},
    };
    // The refused rows each go one past what the accepted rows use: slot 16, fault index 128,
    // sub-command 2 and live data count 16. Each refusal is a single byte with no checksum.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BlockModel model;
        if (row.setup)
            row.setup(model);
        EXPECT_EQ(model.Answer(row.frame), row.reply);
    }
}

TEST(SimBlockModel, SetChannelThenLiveDataReturnsTheBoundWords) {
    BlockModel model;
    const uint16_t addresses[] = {0xF6B0, 0xF6DC, 0xF6BE, 0xF67E};
    const uint16_t values[] = {2600, 850, 0xFFF6, 0x8000};
    // Each binding is answered with the lone accepted status byte.
    for (int s = 0; s < 4; ++s) {
        model.SetWord(addresses[s], values[s]);
        ASSERT_EQ(model.Answer(MakeFrame(CmdSetChannel, uint8_t(s), uint8_t(addresses[s] & 0xFF),
                                         uint8_t(addresses[s] >> 8))),
                  Bytes{StatusAccepted});
    }
    // Slot 3 bound twice: the later address wins.
    model.SetWord(0xF660, 0x1234);
    // Rebinding slot 3 to 0xF660 replaces 0xF67E, so 0x1234 is read back and 0x8000 never is.
    model.Answer(MakeFrame(CmdSetChannel, 3, 0x60, 0xF6));

    // Count 15 reads all 16 slots: 2 header bytes + 32 word bytes = 34.
    const Bytes full = model.Answer(MakeFrame(CmdReadLiveData, 0, 0, 15));
    ASSERT_EQ(full.size(), size_t(LiveDataReplyLength(15)));
    ASSERT_EQ(full.size(), 34u);
    EXPECT_EQ(full[1], ReplyChecksum(full[0], full.data() + 2, full.size() - 2));
    EXPECT_EQ(WordAt(full, 0), 2600);
    EXPECT_EQ(WordAt(full, 1), 850);
    EXPECT_EQ(WordAt(full, 2), 0xFFF6);
    EXPECT_EQ(WordAt(full, 3), 0x1234);

    // A count of 2 still reaches slot 2, so the count is the last slot read rather than the number
    // of slots.
    const Bytes shorter = model.Answer(MakeFrame(CmdReadLiveData, 0, 0, 2));
    EXPECT_EQ(shorter.size(), size_t(LiveDataReplyLength(2)));
    EXPECT_EQ(WordAt(shorter, 2), 0xFFF6);
}

TEST(SimBlockModel, ClearsChangeTheNextFaultsReply) {
    BlockModel model;
    model.ClearFaults();
    model.SetFault(3, true);
    model.SetFault(20, true);
    auto faultBytes = [&] {
        Bytes r = model.Answer(MakeFrame(CmdFaults, FaultsRead, 0, 0));
        EXPECT_EQ(r[1], ReplyChecksum(r[0], r.data() + 2, r.size() - 2));
        return Bytes(r.begin() + ReplyHeaderLength, r.end());
    };
    // Fault 3 is bit 3 of byte 0 (0x08) and fault 20 is bit 4 of byte 2 (0x10).
    Bytes expected(FaultBytes, 0);
    expected[0] = 0x08;
    expected[2] = 0x10;
    EXPECT_EQ(faultBytes(), expected);

    model.Answer(MakeFrame(CmdFaults, FaultsClear, 3, 0));
    expected[0] = 0;
    EXPECT_EQ(faultBytes(), expected);
    model.Answer(MakeFrame(CmdFaults, FaultsClear, 3, 0)); // clearing twice is harmless
    EXPECT_EQ(faultBytes(), expected);

    // Fault 127 sits in the last byte, so clear-all has to reach that byte too.
    model.SetFault(127, true);
    model.Answer(MakeFrame(CmdFaults, FaultsClear, ClearAllFaults, 0));
    EXPECT_EQ(faultBytes(), Bytes(FaultBytes, 0));
}

TEST(SimBlockModel, DefaultsHoldStoredFaultsAndBindSlotsToTheCatalogue) {
    BlockModel model;
    // A fresh model starts with fault 0 stored. Slot 0 is bound to OperationTimeWord and slot k to
    // catalogue entry k-1, up to slot 15 and entry 14.
    EXPECT_TRUE(model.Fault(0));
    EXPECT_EQ(model.SlotAddress(0), OperationTimeWord);
    EXPECT_EQ(model.SlotAddress(1), uint16_t(ParameterCatalogue[0].Address));
    EXPECT_EQ(model.SlotAddress(15), uint16_t(ParameterCatalogue[14].Address));
}

// ---- receiver ----

struct ReceiverRow {
    const char* name;
    std::vector<Bytes> chunks; // fed 1 ms apart
    // The expected number of good frames, and the total bytes reported as dropped.
    size_t frames;
    size_t dropped;
};

TEST(SimFrameReceiver, ResynchronisesOnStrayInput) {
    const Bytes live = ToBytes(MakeFrame(CmdReadLiveData, 0, 0, 15));
    const Bytes ident = ToBytes(MakeFrame(CmdReadIdentification, 0, 0, 0));
    Bytes badSum = live;
    ++badSum[5];
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // Dropped counts every byte outside a good frame: the noise pair, a lone StartByte, or all six
    // bytes of the frame with the broken checksum. A frame split over three reads 1 ms apart is
    // still joined.
    const ReceiverRow rows[] = {
        {"clean frame", {live}, 1, 0},
        {"noise first", {cat({{0x55, 0xAA}, live})}, 1, 2},
        {"stray start byte first", {cat({{StartByte}, live})}, 1, 1},
        {"start byte and one more first", {cat({{StartByte, 0x84}, live})}, 1, 2},
        {"bad checksum then good frame", {cat({badSum, ident})}, 1, 6},
        {"frame split over three reads", {{0x09, 0x84}, {0x00, 0x00}, {0x0F, 0x9C}}, 1, 0},
        {"two frames in one read", {cat({live, ident})}, 2, 0},
        {"noise after a frame", {cat({live, {0x00, 0xFF}})}, 1, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FrameReceiver receiver;
        std::vector<FrameReceiver::Event> events;
        auto t = FrameReceiver::Clock::now();
        for (const auto& chunk : row.chunks) {
            receiver.Feed(chunk.data(), chunk.size(), t, events);
            t += std::chrono::milliseconds(1);
        }
        size_t frames = 0, dropped = 0;
        for (const auto& e : events) {
            if (e.isFrame) {
                ++frames;
                FrameBytes f;
                std::copy(e.bytes.begin(), e.bytes.end(), f.begin());
                EXPECT_TRUE(FrameChecksumOk(f));
            } else {
                dropped += e.bytes.size();
            }
        }
        EXPECT_EQ(frames, row.frames);
        EXPECT_EQ(dropped, row.dropped);
        // Every row ends on a frame or on dropped bytes, so nothing stays held back.
        EXPECT_FALSE(receiver.HasPartial());
    }
}

TEST(SimFrameReceiver, DropsAStalePartialFrame) {
    FrameReceiver receiver;
    std::vector<FrameReceiver::Event> events;
    const auto t0 = FrameReceiver::Clock::now();
    const Bytes partial{0x09, 0x84, 0x00};
    receiver.Feed(partial.data(), partial.size(), t0, events);
    EXPECT_TRUE(events.empty());
    ASSERT_TRUE(receiver.HasPartial());

    // Without the time-out, "09 84 00" + "09 80 00" would be judged as one
    // window; with it the stale bytes go and the new frame stands alone.
    const Bytes ident = ToBytes(MakeFrame(CmdReadIdentification, 0, 0, 0));
    // One millisecond past PartialFrameTimeout makes the held bytes stale.
    const auto later = t0 + FrameReceiver::PartialFrameTimeout + std::chrono::milliseconds(1);
    receiver.Feed(ident.data(), ident.size(), later, events);
    // The stale bytes come out first as one dropped event, then the new frame comes out whole.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_FALSE(events[0].isFrame);
    EXPECT_EQ(events[0].bytes, partial);
    EXPECT_TRUE(events[1].isFrame);
    EXPECT_EQ(events[1].bytes, ident);
}

// ---- engine ----

TEST(SimEngineModel, OperationTimeCountsOnePer5Ms) {
    BlockModel model;
    EngineModel engine;
    // Advance takes absolute times in ms, as the calls at 1003 and then 1007 show; this call at 0
    // is the starting point.
    engine.Advance(model, 0);
    const uint16_t start = model.Word(OperationTimeWord);
    // 1003 ms at 5 ms a count gives 200 counts with 3 ms left over; 4 ms more makes 7 ms, which is
    // one more count.
    engine.Advance(model, 1003);
    EXPECT_EQ(uint16_t(model.Word(OperationTimeWord) - start), 200);
    engine.Advance(model, 1007); // the 3 ms left over count too
    EXPECT_EQ(uint16_t(model.Word(OperationTimeWord) - start), 201);
    // 65536 × 5 ms more is exactly 65536 counts, which a 16-bit word wraps back to the same
    // difference.
    engine.Advance(model, 1007 + 65536 * 5); // wraps like a 16-bit counter
    EXPECT_EQ(uint16_t(model.Word(OperationTimeWord) - start), 201);
}

TEST(SimEngineModel, ValuesMovePlausibly) {
    BlockModel model;
    EngineModel engine;
    const uint16_t speed = uint16_t(ParameterCatalogue[13].Address);  // engine speed, 1/min
    const uint16_t coolant = uint16_t(ParameterCatalogue[4].Address); // signed degrees
    engine.Advance(model, 0);
    const uint16_t idle = model.Word(speed);
    const int16_t cold = int16_t(model.Word(coolant));
    engine.Advance(model, 20000); // half a load cycle later
    const uint16_t loaded = model.Word(speed);
    // At the start the speed sits between 700 and 900. Twenty seconds later it is more than 1000
    // higher but at most 2500, and the coolant has warmed but stays at most 90.
    EXPECT_GE(idle, 700);
    EXPECT_LE(idle, 900);
    EXPECT_GT(loaded, idle + 1000);
    EXPECT_LE(loaded, 2500);
    EXPECT_GT(int16_t(model.Word(coolant)), cold);
    EXPECT_LE(int16_t(model.Word(coolant)), 90);

    const WorkingTimes before = model.Times();
    engine.Advance(model, 20000 + 3600 * 1000); // one more hour
    const WorkingTimes after = model.Times();
    // One hour adds 16 to `whole`, while the three mode counters together add between 14 and 16.
    EXPECT_EQ(uint16_t(after.whole - before.whole), 16);
    const int modes = (after.closeToIdle - before.closeToIdle) +
                      (after.partialLoads - before.partialLoads) +
                      (after.maximumLoads - before.maximumLoads);
    EXPECT_GE(modes, 14); // up to one sixteenth per mode can still be pending
    EXPECT_LE(modes, 16);
}
