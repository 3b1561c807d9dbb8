// The serial device on the system's COM ports, against simulators running
// outside the test (see ComPorts.h): open, line settings, the echo and the
// reply of one request, waiting with a deadline, purging, hang-up, and the
// failures to open.
#include "ComPorts.h"

#include "link/CommandSet.h"
#include "platform/SerialDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

constexpr uint32_t ReplyLimitMs = 2000; // for bytes that should come soon
constexpr uint32_t SilenceMs = 50;      // a wait that must run out
// Used as the baud rate by Line8N1.
constexpr uint32_t LinkRate = 38400;

// Sets 38400 baud with binary mode and DTR and RTS raised; every other field keeps the
// LineSettings default. The tests that send apply it right after Open.
platform::LineSettings Line8N1() {
    platform::LineSettings s;
    s.baudRate = LinkRate;
    s.flags =
        platform::LineFlag::Binary | platform::LineFlag::DtrEnable | platform::LineFlag::RtsEnable;
    return s;
}

// The checksum is written into the last byte only after FillFrame, because it is computed over the
// filled frame. The RequestSize bytes returned are both what is written and what must come back as
// the echo.
std::vector<uint8_t> FrameOf(const TCommand& command) {
    TRequestFrame frame;
    FillFrame(frame, command);
    frame[RequestSize - 1] = FrameChecksum(frame);
    return std::vector<uint8_t>(frame.Bytes, frame.Bytes + RequestSize);
}

// Reads until count bytes came, the line hung up or the limit passed.
std::vector<uint8_t> ReadBytes(platform::SerialDevice& device, size_t count, uint32_t limitMs) {
    // One deadline serves the whole loop, so limitMs bounds the total reading time, not each wait.
    // A wait that is not Ready ends the loop, WouldBlock loops again, and any other read status
    // ends it.
    std::vector<uint8_t> got;
    const platform::Deadline limit = platform::Deadline::InMs(limitMs);
    while (got.size() < count) {
        if (device.WaitReadable(limit) != platform::WaitResult::Ready)
            break;
        uint8_t bytes[ResponseBufferSize];
        // A read never asks for more than the bytes still missing; with count SIZE_MAX the buffer
        // size is the bound instead.
        const platform::IoResult r = device.Read(bytes, std::min(sizeof bytes, count - got.size()));
        if (r.status == platform::IoStatus::Ok)
            got.insert(got.end(), bytes, bytes + r.count);
        else if (r.status != platform::IoStatus::WouldBlock)
            break;
    }
    return got;
}

// Each test gets a fresh device, which is destroyed, and so closed, when the test ends.
struct Opened : ::testing::Test {
    platform::SerialDevice device;
};

TEST_F(Opened, TakesTheLineSettingsAndGetsTheEchoAndTheReply) {
    QB_NEED_PORT(port, "QB_TEST_PORT");
    ASSERT_TRUE(device.Open(port)) << device.LastError();
    EXPECT_EQ(device.LastOpenFailure().kind, platform::OpenFailureKind::None);
    ASSERT_TRUE(device.Apply(Line8N1())) << device.LastError();
    // Both directions are purged so that bytes from an earlier test cannot mix with the echo.
    ASSERT_TRUE(device.Purge(true, true));

    const TCommand ident = ReadIdentificationCommand();
    const std::vector<uint8_t> frame = FrameOf(ident);
    const platform::IoResult sent = device.Write(frame.data(), frame.size());
    ASSERT_EQ(sent.status, platform::IoStatus::Ok);
    ASSERT_EQ(sent.count, frame.size());

    // The simulator first echoes the frame and then replies, so EchoSize + ReplyLength bytes are
    // expected in all.
    const std::vector<uint8_t> got = ReadBytes(device, EchoSize + ident.ReplyLength, ReplyLimitMs);
    ASSERT_EQ(got.size(), size_t(EchoSize + ident.ReplyLength));
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + EchoSize), frame);
    TResponseBuffer reply;
    // The echo is copied too, so StatusOffset and ChecksumOffset count from the first echo byte of
    // the received sequence.
    std::copy(got.begin(), got.end(), reply.Bytes);
    EXPECT_EQ(reply[StatusOffset], StartByte);
    EXPECT_EQ(reply[ChecksumOffset], ReplyChecksum(reply, ident.ReplyLength));
    // Nothing follows the reply.
    uint32_t queued = 99;
    // queued starts at 99, so a QueuedIn that returns true without writing the count fails the
    // check.
    ASSERT_TRUE(device.QueuedIn(queued));
    EXPECT_EQ(queued, 0u);
}

TEST_F(Opened, AWaitOnASilentLineRunsToItsDeadlineAndAByteEndsItAtOnce) {
    QB_NEED_PORT(port, "QB_TEST_PORT");
    ASSERT_TRUE(device.Open(port));
    ASSERT_TRUE(device.Apply(Line8N1()));
    ASSERT_TRUE(device.Purge(true, true));
    Clock::time_point start = Clock::now();
    EXPECT_EQ(device.WaitReadable(platform::Deadline::InMs(SilenceMs)),
              platform::WaitResult::Timeout);
    // With SilenceMs at 50, the timed-out wait must have lasted at least 49 ms and under 2000 ms.
    EXPECT_GE(Clock::now() - start, Ms(SilenceMs - 1));
    EXPECT_LT(Clock::now() - start, Ms(ReplyLimitMs));

    const std::vector<uint8_t> frame = FrameOf(ReadIdentificationCommand());
    ASSERT_EQ(device.Write(frame.data(), frame.size()).count, frame.size());
    start = Clock::now();
    // The deadline is 10000 ms, but the wait must end within 2000 ms, so Ready comes from an
    // arriving byte and not from the deadline.
    EXPECT_EQ(device.WaitReadable(platform::Deadline::InMs(ReplyLimitMs * 5)),
              platform::WaitResult::Ready);
    EXPECT_LT(Clock::now() - start, Ms(ReplyLimitMs));
    // What the wait read ahead is counted and read like any queued byte.
    uint32_t queued = 0;
    ASSERT_TRUE(device.QueuedIn(queued));
    EXPECT_GT(queued, 0u);
}

TEST_F(Opened, PurgeDropsWhatWaitsIncludingWhatAWaitReadAhead) {
    QB_NEED_PORT(port, "QB_TEST_PORT");
    ASSERT_TRUE(device.Open(port));
    ASSERT_TRUE(device.Apply(Line8N1()));
    // The deadline is made once inside ReadBytes, so with SIZE_MAX this reads and drops bytes for
    // at most SilenceMs in all.
    ReadBytes(device, SIZE_MAX, SilenceMs); // the line quiet: no reply of an earlier test
    const TCommand ident = ReadIdentificationCommand();
    const std::vector<uint8_t> frame = FrameOf(ident);
    ASSERT_EQ(device.Write(frame.data(), frame.size()).count, frame.size());
    // The wait reads ahead; then the whole reply is let in.
    ASSERT_EQ(device.WaitReadable(platform::Deadline::InMs(ReplyLimitMs)),
              platform::WaitResult::Ready);
    const platform::Deadline limit = platform::Deadline::InMs(ReplyLimitMs);
    uint32_t queued = 0;
    // Polls the input count until the echo and the reply are all queued, QueuedIn fails, or the
    // limit passes; the check after the loop tells these apart.
    while (device.QueuedIn(queued) && queued < uint32_t(EchoSize + ident.ReplyLength) &&
           !limit.Passed()) {
    }
    ASSERT_EQ(queued, uint32_t(EchoSize + ident.ReplyLength));
    // After this purge the count is zero and a 50 ms wait times out, which shows the bytes read
    // ahead by the earlier wait were dropped too.
    ASSERT_TRUE(device.Purge(true, false));
    ASSERT_TRUE(device.QueuedIn(queued));
    EXPECT_EQ(queued, 0u);
    EXPECT_EQ(device.WaitReadable(platform::Deadline::InMs(SilenceMs)),
              platform::WaitResult::Timeout);
}

TEST_F(Opened, AClosedFarEndIsAHangUpNotASilence) {
    QB_NEED_PORT(port, "QB_TEST_HANGUP_PORT");
    ASSERT_TRUE(device.Open(port));
    ASSERT_TRUE(device.Apply(Line8N1()));
    const std::vector<uint8_t> frame = FrameOf(ReadIdentificationCommand());
    ASSERT_EQ(device.Write(frame.data(), frame.size()).count, frame.size());
    // The simulator closes its end on the frame: the wait says so before
    // its deadline, and so do a look and a write.
    const Clock::time_point start = Clock::now();
    platform::WaitResult r = platform::WaitResult::Ready;
    // Whatever is readable is read and discarded until the wait returns something other than
    // Ready; the check after the loop expects HungUp, within the deadline.
    while ((r = device.WaitReadable(platform::Deadline::InMs(ReplyLimitMs))) ==
           platform::WaitResult::Ready) {
        uint8_t bytes[ResponseBufferSize];
        device.Read(bytes, sizeof bytes); // the echo, if it came first
    }
    EXPECT_EQ(r, platform::WaitResult::HungUp);
    EXPECT_LT(Clock::now() - start, Ms(ReplyLimitMs));
    // The hang-up stays recorded on the device: HungUp() reports it, and a later Write fails with
    // the HungUp status.
    EXPECT_TRUE(device.HungUp());
    EXPECT_EQ(device.Write(frame.data(), frame.size()).status, platform::IoStatus::HungUp);
}

TEST_F(Opened, ASecondOpenOfTheSamePortIsRefused) {
    QB_NEED_PORT(port, "QB_TEST_PORT");
    if (comtest::UnderWine())
        GTEST_SKIP() << comtest::WineSharesComPorts;
    ASSERT_TRUE(device.Open(port));
    platform::SerialDevice second;
    EXPECT_FALSE(second.Open(port));
    // The refused second open is reported with the HeldElsewhere kind.
    EXPECT_EQ(second.LastOpenFailure().kind, platform::OpenFailureKind::HeldElsewhere);
}

TEST_F(Opened, TheModemLinesCanBeRead) {
    QB_NEED_PORT(port, "QB_TEST_PORT");
    if (comtest::UnderWine())
        GTEST_SKIP() << comtest::WineHasNoModemLines;
    ASSERT_TRUE(device.Open(port));
    platform::ModemLines lines;
    // Only the call's success is checked, not the values of the lines.
    EXPECT_TRUE(device.GetModemLines(lines)) << device.LastError();
}

TEST_F(Opened, ClosingPutsTheLineBackAndTheNextOpenWorks) {
    QB_NEED_PORT(port, "QB_TEST_PORT");
    ASSERT_TRUE(device.Open(port));
    ASSERT_TRUE(device.Apply(Line8N1()));
    // The same device object is closed and then opened again on the same port.
    device.Close();
    EXPECT_FALSE(device.IsOpen());
    EXPECT_TRUE(device.Open(port));
}

struct MissingCase {
    const char* Name;
    const char* Variable; // the port's name, from the environment; else Path
    const char* Path;
    platform::OpenFailureKind Kind;
};

class Missing : public ::testing::TestWithParam<MissingCase> {};

TEST_P(Missing, FailsAsNoSuchPortWithTheSystemsReason) {
    const MissingCase& c = GetParam();
    // Path is the default name; when Variable is set, the port named in that environment variable
    // replaces it, and QB_NEED_PORT handles the case where the variable is not available.
    std::string name = c.Path;
    if (c.Variable) {
        QB_NEED_PORT(port, c.Variable);
        name = port;
    }
    platform::SerialDevice device;
    EXPECT_FALSE(device.Open(name));
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(device.LastOpenFailure().kind, c.Kind) << device.LastError();
    // The failure records the exact name that was passed to Open.
    EXPECT_EQ(device.LastOpenFailure().path, name);
    // The stored error code must map to a non-empty system text.
    EXPECT_FALSE(platform::SystemErrorText(device.LastError()).empty());
}

// The first case leaves Path empty because the environment variable supplies the name; the second
// has no variable and uses a path in an absent folder.
const MissingCase MissingCases[] = {
    {"UnmappedComPort", "QB_TEST_MISSING_PORT", "", platform::OpenFailureKind::NoSuchPort},
    {"PathInAFolderThatIsNotThere", nullptr, "C:\\no-such-folder\\port",
     platform::OpenFailureKind::NoSuchPort},
};

INSTANTIATE_TEST_SUITE_P(Cases, Missing, ::testing::ValuesIn(MissingCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
