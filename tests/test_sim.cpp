// The simulator over a real pseudo-terminal, talked to the way the program
// does: open dosdevices/com1, write a frame, read the echo and the reply.

#include "sim/BlockSimulator.h"

#include "tests/support/TempWorkDir.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace sim;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// Port number given to each Start; the tests then reach the same line through ComLink, so the two
// have to go together.
constexpr int Com = 1;
const char* const ComLink = "dosdevices/com1";
constexpr int ReplyWaitMs = 1000; // generous: only reached when a test fails
// Has to outlast any delay an injected fault puts before its late bytes, such as the 5 ms before
// stray bytes, or a ReadFor would end before they arrive.
constexpr int QuietMs = 60;       // how long "nothing more comes" is watched

// Copies the fixed-size frame array into a vector so it can be compared with, and joined to, the
// bytes read back.
Bytes ToBytes(const FrameBytes& f) {
    return Bytes(f.begin(), f.end());
}

Bytes Cat(const Bytes& a, const Bytes& b) {
    Bytes all = a;
    all.insert(all.end(), b.begin(), b.end());
    return all;
}

// Opens the slave side raw. cfmakeraw turns off canonical input, local echo and byte translation,
// so each byte arrives as the simulator sent it and any echo comes from the simulator, not the
// terminal driver. O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling
// terminal. Returns -1 if open fails; the two attribute calls are not checked.
int OpenRaw(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        termios t{};
        tcgetattr(fd, &t);
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
    return fd;
}

// Reads until `want` bytes came or `timeoutMs` passed.
Bytes ReadUpTo(int fd, size_t want, int timeoutMs) {
    Bytes out;
    const auto deadline = Clock::now() + milliseconds(timeoutMs);
    // Each pass waits only for the time left before one shared deadline, so several short arrivals
    // never add up past timeoutMs. The loop stops early on time-out, a poll error, an event
    // without POLLIN such as a hang-up, or a read of zero or less, and returns what came so far.
    while (out.size() < want) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(left)) <= 0 || !(p.revents & POLLIN))
            break;
        uint8_t buf[256];
        // The read is capped at the bytes still wanted, so anything past `want` stays on the line
        // for the next read. With `want` at SIZE_MAX, the 256-byte buffer is the cap.
        const ssize_t n = ::read(fd, buf, std::min(sizeof buf, want - out.size()));
        if (n <= 0)
            break;
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

// Everything that arrives within `ms`.
Bytes ReadFor(int fd, int ms) {
    // SIZE_MAX is never reached, so only the time-out ends the read; an empty result means the
    // line stayed quiet for the whole `ms`.
    return ReadUpTo(fd, SIZE_MAX, ms);
}

// Each test gets a fresh temporary folder, a simulator started in it and the slave side opened
// raw. TearDown closes the descriptor before stopping the simulator.
class SimLine : public ::testing::Test {
protected:
    void StartSim(SimOptions options) {
        ASSERT_TRUE(sim.Start(dir.path(), Com, options));
        fd = OpenRaw(ComLink);
        ASSERT_GE(fd, 0);
    }
    void SetUp() override {
        // Pacing and the engine are off and clearOneDelayMs is zero, so replies come at once and
        // no word set by a test changes between the set and the read.
        SimOptions options;
        options.paced = false;
        options.engine = false;
        options.clearOneDelayMs = 0;
        StartSim(options);
    }
    void TearDown() override {
        // A test may close and reopen fd itself; -1 is left when the open in StartSim failed.
        if (fd >= 0)
            ::close(fd);
        sim.Stop();
    }
    void Send(const Bytes& bytes) {
        // A short write fails the test, because the read sizes that follow assume the whole frame
        // went out.
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // Sends a frame and returns what came back: echo first, then the reply.
    Bytes Exchange(const FrameBytes& frame, size_t replyLength) {
        Send(ToBytes(frame));
        // The simulator repeats the six frame bytes before its reply, so the read waits for
        // FrameSize plus the reply length. For identification that is 6 + 10 = 16.
        return ReadUpTo(fd, FrameSize + replyLength, ReplyWaitMs);
    }

    TempWorkDir dir;
    BlockSimulator sim;
    int fd = -1;
};

// Builds a LineFault of the given mode. When `tune` is given, it sets that mode's own fields, such
// as refusalCode, keepBytes, delayMs or bytes.
LineFault Fault(FaultMode mode, std::function<void(LineFault&)> tune = nullptr) {
    LineFault f;
    f.mode = mode;
    if (tune)
        tune(f);
    return f;
}

// reply[0] is the status and reply[1] the checksum over the status and the payload after
// ReplyHeaderLength bytes. A one-byte reply has no checksum and counts as failing.
bool ChecksumHolds(const Bytes& reply) {
    return reply.size() > 1 && reply[1] == ReplyChecksum(reply[0], reply.data() + ReplyHeaderLength,
                                                         reply.size() - ReplyHeaderLength);
}

} // namespace

TEST_F(SimLine, EchoesAndAnswersTheExampleFrames) {
    struct Row {
        const char* name;
        FrameBytes frame;
        size_t replyLength;
    } rows[] = {
        {"read identification", MakeFrame(0x80, 0, 0, 0), 10},
        {"read working times", MakeFrame(0x81, 0, 0, 0), 12},
        {"read faults", MakeFrame(0x83, 0, 0, 0), 18},
        {"set channel 0", MakeFrame(0x85, 0, 0xB0, 0xF6), 1},
        {"read live data", MakeFrame(0x84, 0, 0, 15), 34},
        {"clear all faults", MakeFrame(0x83, 1, 0xFF, 0), 1},
    };
    // All rows share one line, so a byte left over from one row would spoil the next; the 5 ms
    // read after each reply catches that.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Bytes got = Exchange(row.frame, row.replyLength);
        ASSERT_EQ(got.size(), FrameSize + row.replyLength);
        EXPECT_EQ(Bytes(got.begin(), got.begin() + FrameSize), ToBytes(row.frame));
        const Bytes reply(got.begin() + FrameSize, got.end());
        EXPECT_EQ(reply[0], StatusAccepted);
        // Status-only replies are one byte and carry no checksum.
        if (row.replyLength > 1) {
            EXPECT_TRUE(ChecksumHolds(reply));
        }
        EXPECT_TRUE(ReadFor(fd, 5).empty()); // nothing beyond the reply
    }
    // Every frame is recorded in the order sent, so index 4 is the fifth row, the live data
    // request.
    ASSERT_EQ(sim.FrameCount(), std::size(rows));
    EXPECT_EQ(ToBytes(sim.Frames()[4].bytes), ToBytes(MakeFrame(0x84, 0, 0, 15)));
}

TEST_F(SimLine, BoundSlotsReturnTheWordsSetFromTheTest) {
    sim.SetWord(0xF6B0, 2600);
    sim.SetWord(0xF6DC, 850);
    sim.SetWord(0xF6BE, 0xFFF6);
    const uint16_t bound[] = {0xF6B0, 0xF6DC, 0xF6BE};
    // Slot s is bound by sending the address low byte first: 0xF6B0 goes as 0xB0, 0xF6.
    for (uint8_t s = 0; s < 3; ++s) {
        const Bytes got =
            Exchange(MakeFrame(CmdSetChannel, s, uint8_t(bound[s] & 0xFF), uint8_t(bound[s] >> 8)),
                     StatusOnlyReplyLength);
        ASSERT_EQ(got.size(), FrameSize + 1);
        EXPECT_EQ(got.back(), StatusAccepted);
    }
    EXPECT_EQ(sim.SlotAddresses()[2], 0xF6BE);

    // A count of 15 reads slots 0 to 15: 16 words in a 34-byte reply, 40 bytes with the echo.
    const Bytes got = Exchange(MakeFrame(CmdReadLiveData, 0, 0, 15), LiveDataReplyLength(15));
    ASSERT_EQ(got.size(), 40u);
    const Bytes reply(got.begin() + FrameSize, got.end());
    EXPECT_TRUE(ChecksumHolds(reply));
    // Words come low byte first after the two header bytes, slot s at reply offsets 2+2s and 3+2s.
    // For example, 2600 arrives as 0x28, 0x0A.
    auto word = [&](int s) { return uint16_t(reply[2 + 2 * s] | reply[3 + 2 * s] << 8); };
    EXPECT_EQ(word(0), 2600);
    EXPECT_EQ(word(1), 850);
    EXPECT_EQ(word(2), 0xFFF6);
}

TEST_F(SimLine, ClearsOverTheLineChangeTheNextFaultsReply) {
    // Cleared first because the block starts with stored faults. Faults 3 and 20 are then bit 3 of
    // byte 0 (0x08) and bit 4 of byte 2 (0x10).
    sim.ClearFaults();
    sim.SetFault(3, true);
    sim.SetFault(20, true);
    auto faultBytes = [&] {
        const Bytes got = Exchange(MakeFrame(CmdFaults, FaultsRead, 0, 0), FaultsReplyLength);
        EXPECT_EQ(got.size(), FrameSize + FaultsReplyLength);
        // Drops the echo and the two header bytes, leaving the fault bit bytes.
        return Bytes(got.begin() + FrameSize + ReplyHeaderLength, got.end());
    };
    EXPECT_EQ(faultBytes()[0], 0x08);
    Exchange(MakeFrame(CmdFaults, FaultsClear, 3, 0), 1);
    Bytes now = faultBytes();
    EXPECT_EQ(now[0], 0x00);
    EXPECT_EQ(now[2], 0x10);
    EXPECT_EQ(sim.StoredFaults(), std::vector<int>{20});
    // ClearAllFaults in the index byte clears every fault, so all FaultBytes bytes read zero.
    Exchange(MakeFrame(CmdFaults, FaultsClear, ClearAllFaults, 0), 1);
    EXPECT_EQ(faultBytes(), Bytes(FaultBytes, 0));
}

TEST_F(SimLine, WorkingTimesAndIdentificationComeFromTheSetters) {
    sim.SetWorkingTimes({160, 32, 48, 16});
    sim.SetRackZero(0x0123);
    sim.SetIdentification({0x0102, 0, 0xFFFF, 7});
    // Each value goes low byte first after status and checksum: 160 as A0 00, and so on, then rack
    // zero 0x0123 as 23 01. The checksum 0x2D is the low byte of
    // 0x09+0xA0+0x20+0x30+0x10+0x23+0x01 = 0x12D.
    const Bytes times = Exchange(MakeFrame(CmdReadWorkingTimes, 0, 0, 0), 12);
    EXPECT_EQ(Bytes(times.begin() + FrameSize, times.end()),
              (Bytes{0x09, 0x2D, 0xA0, 0x00, 0x20, 0x00, 0x30, 0x00, 0x10, 0x00, 0x23, 0x01}));
    // Checksum 0x11 is the low byte of 0x09+0x02+0x01+0xFF+0xFF+0x07 = 0x211; 0xFFFF and 7 go low
    // byte first like the other words.
    const Bytes ident = Exchange(MakeFrame(CmdReadIdentification, 0, 0, 0), 10);
    EXPECT_EQ(Bytes(ident.begin() + FrameSize, ident.end()),
              (Bytes{0x09, 0x11, 0x02, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x07, 0x00}));
}

TEST_F(SimLine, InvalidFramesGetSilenceOrARefusal) {
    Bytes bad = ToBytes(MakeFrame(CmdReadIdentification, 0, 0, 0));
    // Raising the last byte breaks the frame checksum. The simulator still echoes the bytes, but
    // gives no reply and records no frame.
    ++bad[5];
    Send(bad);
    EXPECT_EQ(ReadFor(fd, QuietMs), bad); // the line's echo, no reply
    EXPECT_EQ(sim.FrameCount(), 0u);

    // A frame with a good checksum but an unknown command is recorded and answered with a one-byte
    // refusal.
    const Bytes got = Exchange(MakeFrame(0x82, 0, 0, 0), 1);
    EXPECT_EQ(got.back(), RefusalIncorrectCommand);
    EXPECT_EQ(sim.FrameCount(), 1u);
}

TEST_F(SimLine, StrayInputIsEchoedAndSkipped) {
    const Bytes frame = ToBytes(MakeFrame(CmdReadIdentification, 0, 0, 0));
    const Bytes noise{0x55, StartByte, 0xAA};
    Send(Cat(noise, frame));
    const Bytes got = ReadUpTo(fd, noise.size() + FrameSize + 10, ReplyWaitMs);
    ASSERT_EQ(got.size(), noise.size() + FrameSize + 10);
    // Nine bytes are the three noise bytes plus the six-byte frame, all echoed; got[9] is the
    // first byte of the reply.
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 9), Cat(noise, frame));
    EXPECT_EQ(got[9], StatusAccepted);
    EXPECT_EQ(sim.FrameCount(), 1u);
    // The stray StartByte in the noise is dropped as well, so all three noise bytes count.
    EXPECT_EQ(sim.DroppedBytes(), noise.size());
}

TEST_F(SimLine, SendStrayPutsBytesOnTheLineUnasked) {
    sim.SendStray({1, 2, 3});
    EXPECT_EQ(ReadUpTo(fd, 3, ReplyWaitMs), (Bytes{1, 2, 3}));
}

// After the slave is closed and reopened, the simulator still answers in full: 6 echo bytes plus
// the 10-byte identification reply.
TEST_F(SimLine, ClosingAndReopeningTheSlaveKeepsTheLine) {
    ::close(fd);
    fd = OpenRaw(ComLink);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(Exchange(MakeFrame(CmdReadIdentification, 0, 0, 0), 10).size(), 16u);
}

// Each injected fault against a read identification request (reply 10).
TEST_F(SimLine, EachFaultModeDoesWhatItSays) {
    const FrameBytes frame = MakeFrame(CmdReadIdentification, 0, 0, 0);
    const Bytes echo = ToBytes(frame);
    // Each row pairs a fault with a check of everything that came within QuietMs. 16 = 6 echo + 10
    // reply, 9 = 6 echo + 3 kept bytes, and 18 = 16 plus the two stray bytes.
    struct Row {
        const char* name;
        LineFault fault;
        std::function<void(const Bytes& got)> check;
    } rows[] = {
        {"silent block", Fault(FaultMode::SilentBlock),
         [&](const Bytes& got) { EXPECT_EQ(got, echo); }},
        {"dead line", Fault(FaultMode::DeadLine),
         [&](const Bytes& got) { EXPECT_TRUE(got.empty()); }},
        {"bad checksum", Fault(FaultMode::BadChecksum),
         [&](const Bytes& got) {
             ASSERT_EQ(got.size(), 16u);
             const Bytes reply(got.begin() + 6, got.end());
             EXPECT_EQ(reply[0], StatusAccepted);
             EXPECT_FALSE(ChecksumHolds(reply));
         }},
        {"refusal 0x4F",
         Fault(FaultMode::Refusal, [](LineFault& f) { f.refusalCode = RefusalPacket; }),
         [&](const Bytes& got) { EXPECT_EQ(got, Cat(echo, {RefusalPacket})); }},
        {"truncated to 3", Fault(FaultMode::Truncated, [](LineFault& f) { f.keepBytes = 3; }),
         [&](const Bytes& got) {
             ASSERT_EQ(got.size(), 9u);
             EXPECT_EQ(got[6], StatusAccepted);
         }},
        {"garbage", Fault(FaultMode::Garbage),
         [&](const Bytes& got) {
             ASSERT_EQ(got.size(), 16u);
             EXPECT_EQ(Bytes(got.begin(), got.begin() + 6), echo);
             EXPECT_NE(got[6], StatusAccepted);
             // Garbage starts with a byte that is neither the accepted status nor any refusal
             // code.
             EXPECT_FALSE(IsRefusalCode(got[6]));
         }},
        {"stray bytes after the reply",
         Fault(FaultMode::StrayBytes,
               [](LineFault& f) {
                   // The 5 ms delay stays well inside QuietMs, so the stray bytes land in the same
                   // read as the reply.
                   f.delayMs = 5;
                   f.bytes = {7, 8};
               }),
         [&](const Bytes& got) {
             ASSERT_EQ(got.size(), 18u);
             EXPECT_TRUE(ChecksumHolds(Bytes(got.begin() + 6, got.begin() + 16)));
             EXPECT_EQ(Bytes(got.begin() + 16, got.end()), (Bytes{7, 8}));
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        sim.Inject(row.fault);
        Send(echo);
        row.check(ReadFor(fd, QuietMs));
        // Each recorded frame keeps the fault mode it met, and back() is the frame just sent.
        EXPECT_EQ(sim.Frames().back().fault, row.fault.mode);
        // The fault covered one frame: the next exchange is normal again.
        const Bytes normal = Exchange(frame, 10);
        ASSERT_EQ(normal.size(), 16u);
        EXPECT_TRUE(ChecksumHolds(Bytes(normal.begin() + 6, normal.end())));
    }
}

TEST_F(SimLine, SlowReplyComesAfterTheEchoAndTheDelay) {
    LineFault slow;
    slow.mode = FaultMode::SlowReply;
    slow.delayMs = 80;
    sim.Inject(slow);
    const auto sent = Clock::now();
    Send(ToBytes(MakeFrame(CmdReadIdentification, 0, 0, 0)));
    // Only the echo is awaited here; the 80 ms delay lies between echo and reply.
    EXPECT_EQ(ReadUpTo(fd, 6, ReplyWaitMs).size(), 6u);
    // A read with a 5 ms silence time-out would end here with the echo only.
    EXPECT_TRUE(ReadFor(fd, 20).empty());
    EXPECT_EQ(ReadUpTo(fd, 10, ReplyWaitMs).size(), 10u);
    // Timed from before the send, so the whole exchange must span at least delayMs.
    EXPECT_GE(Clock::now() - sent, milliseconds(slow.delayMs));
}

TEST_F(SimLine, FaultsLastTheirFrameCountAndQueueInOrder) {
    const FrameBytes frame = MakeFrame(CmdReadIdentification, 0, 0, 0);
    // Injections queue in order. Two frames get echo only (6 bytes), the third gets nothing, and
    // the fourth is answered in full (16).
    sim.Inject(FaultMode::SilentBlock, 2);
    sim.Inject(FaultMode::DeadLine, 1);
    std::vector<size_t> sizes;
    for (int i = 0; i < 4; ++i) {
        Send(ToBytes(frame));
        sizes.push_back(ReadFor(fd, QuietMs).size());
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{6, 6, 0, 16}));
    // Each queued count has been used up, so nothing is pending.
    EXPECT_EQ(sim.InjectedPending(), 0u);

    // FaultForGood applies the fault to every frame until ClearInjected.
    sim.Inject(FaultMode::SilentBlock, FaultForGood);
    for (int i = 0; i < 3; ++i) {
        Send(ToBytes(frame));
        EXPECT_EQ(ReadFor(fd, QuietMs).size(), 6u);
    }
    sim.ClearInjected();
    EXPECT_EQ(Exchange(frame, 10).size(), 16u);
}

TEST_F(SimLine, HangUpClosesTheLineAndRemovesTheLink) {
    sim.Inject(FaultMode::HangUp);
    Send(ToBytes(MakeFrame(CmdReadIdentification, 0, 0, 0)));
    pollfd p{fd, POLLIN, 0};
    // poll returns on the hang-up even without data, with POLLHUP or POLLERR set.
    ASSERT_EQ(::poll(&p, 1, ReplyWaitMs), 1);
    EXPECT_TRUE(p.revents & (POLLHUP | POLLERR));
    uint8_t b;
    EXPECT_LE(::read(fd, &b, 1), 0);
    struct stat st {};
    // After the hang-up the link is gone, and the simulator reports that it hung up and is no
    // longer running.
    EXPECT_NE(::lstat(ComLink, &st), 0);
    EXPECT_TRUE(sim.HungUp());
    EXPECT_FALSE(sim.Running());
}

TEST_F(SimLine, StopRemovesTheLinkAndStartRefusesToReplaceAFile) {
    // Stop removes the link, which lets a regular file be created at its path below.
    sim.Stop();
    struct stat st {};
    EXPECT_NE(::lstat(ComLink, &st), 0);
    // A regular file at the link's place is not ours to replace.
    FILE* f = std::fopen(ComLink, "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_FALSE(sim.Start(dir.path(), Com));
}

TEST(SimEngineOverTheLine, OperationTimeAdvancesWithRealTime) {
    TempWorkDir dir;
    BlockSimulator sim;
    ASSERT_TRUE(sim.Start(dir.path(), Com));
    const uint16_t first = sim.Word(OperationTimeWord);
    std::this_thread::sleep_for(milliseconds(100));
    // The difference is taken as uint16_t so a counter wrap between the two reads still counts
    // forward.
    const int counted = uint16_t(sim.Word(OperationTimeWord) - first);
    // 20 counts in 100 ms; the sleep may overrun, never undershoot.
    EXPECT_GE(counted, 19);
    // The upper bound leaves room for a long overrun of the sleep.
    EXPECT_LE(counted, 200);
}

// Pacing: the 40 bytes of a live data exchange (echo and reply) take at
// least their line time at 38400 baud; without pacing they come far sooner.
TEST(SimPacing, FortyBytesTakeAtLeastTheLineTime) {
    // Starts its own simulator with pacing on or off and the engine off, then times three live
    // data exchanges of 6 bytes out and 40 back. The shortest is kept, so one scheduling delay
    // does not inflate the result.
    auto timeOne = [](bool paced) {
        TempWorkDir dir;
        BlockSimulator sim;
        SimOptions options;
        options.paced = paced;
        options.engine = false;
        EXPECT_TRUE(sim.Start(dir.path(), Com, options));
        const int fd = OpenRaw(ComLink);
        EXPECT_GE(fd, 0);
        const FrameBytes frame = MakeFrame(CmdReadLiveData, 0, 0, 15);
        auto best = std::chrono::nanoseconds::max();
        for (int i = 0; i < 3; ++i) {
            const auto start = Clock::now();
            EXPECT_EQ(::write(fd, frame.data(), frame.size()), 6);
            EXPECT_EQ(ReadUpTo(fd, 40, ReplyWaitMs).size(), 40u);
            best = std::min(best, Clock::now() - start);
        }
        ::close(fd);
        return best;
    };
    // Each byte takes 10 bits on the line (start, 8 data, stop): 40 × 10 / 38400 s ≈ 10.4 ms.
    const auto lineTime = std::chrono::nanoseconds(40 * 10 * 1000000000LL / 38400); // ~10.4 ms
    const auto paced = timeOne(true);
    const auto unpaced = timeOne(false);
    // Paced must reach at least 95% of the line time; unpaced must take less than half the paced
    // time.
    EXPECT_GE(double(paced.count()) / double(lineTime.count()), 0.95);
    EXPECT_LT(unpaced * 2, paced);
}
