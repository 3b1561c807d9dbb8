// The exchange with the block over a real pseudo-terminal against the
// simulator: frames, retries, the link-error pop-up and its texts, stale
// bytes, send failures.
#include "LinkRecord.h"
#include "SimulatedBlock.h"
#include "link/BlockLink.h"
#include "link/CPDrv.h"
#include "link/LinkState.h"
#include "sim/BlockSimulator.h"

#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using sim::FaultMode;
using V = TReplyVerdict;

// A link on its own port, talking to a simulated block in a fresh folder.
struct Bench {
    SimulatedBlock line;
    sim::BlockSimulator& block = line.block;
    std::vector<std::string>& boxes = line.boxes;
    std::vector<std::string>& popUps = line.popUps;
    TCommPortDriver port;
    TBlockLink link{&port};
    std::vector<bool> keys; // what the link told about the block commands

    explicit Bench() : line(Frozen()) {
        EXPECT_TRUE(line.started());
        ApplyLinkPortDesign(port);
        port.SetInputTimeout(TestInputTimeoutMs);
        link.OnMenuKeys = [this](bool on) { keys.push_back(on); };
        EXPECT_TRUE(link.OpenPort(0));
    }

    static sim::SimOptions Frozen() {
        sim::SimOptions options;
        options.engine = false;
        return options;
    }

    bool Exchange(const TCommand& c) { return link.Exchange(c); }

    // The adapter is pulled: the far end of the line closes, and the
    // dosdevices link goes with it.
    void Pull() {
        block.HangUp();
        for (int i = 0; i < 2000 && !block.LineClosed(); ++i)
            QThread::msleep(1);
        EXPECT_TRUE(block.LineClosed());
    }

    // The adapter comes back: a new line under the same dosdevices link.
    void PlugBack() {
        block.Stop();
        EXPECT_TRUE(block.Start(line.dir.path(), 1, Frozen()));
    }

    std::vector<uint8_t> LastFrame() const {
        const auto frames = block.Frames();
        if (frames.empty())
            return {};
        return std::vector<uint8_t>(frames.back().bytes.begin(), frames.back().bytes.end());
    }
};

} // namespace

TEST(Exchange, EveryCommandRoundTripsAndDecodes) {
    Bench b;
    b.block.SetIdentification({0x0102, 0x0304, 0xFFFF, 7});
    ASSERT_TRUE(b.Exchange(ReadIdentificationCommand()));
    EXPECT_EQ(b.LastFrame(), (std::vector<uint8_t>{0x09, 0x80, 0, 0, 0, 0x89}));
    const TIdentification id = DecodeIdentification(ResponseBuffer);
    EXPECT_EQ(id.ProgramVersion, 0x0102);
    EXPECT_EQ(id.CalibrateVersion, 0x0304);
    EXPECT_EQ(id.RevisionCode, 0xFFFF);
    EXPECT_EQ(id.ApplicationIdentifier, 7);

    b.block.SetWorkingTimes({160, 16, 32, 48});
    b.block.SetRackZero(0x0123);
    ASSERT_TRUE(b.Exchange(ReadWorkingTimesCommand()));
    const TWorkingTimes t = DecodeWorkingTimes(ResponseBuffer);
    EXPECT_EQ(t.Whole, 160);
    EXPECT_EQ(t.NearIdle, 16);
    EXPECT_EQ(t.PartialLoads, 32);
    EXPECT_EQ(t.MaximumLoads, 48);
    EXPECT_EQ(RackZeroShown(t.RackZeroWord), 18);

    b.block.ClearFaults();
    for (int i : {0, 2, 127})
        b.block.SetFault(i, true);
    auto storedFaults = [&b] {
        std::vector<int> set;
        EXPECT_TRUE(b.Exchange(ReadFaultsCommand()));
        for (int i = 0; i < FaultCount; ++i)
            if (FaultIsSet(ResponseBuffer, i))
                set.push_back(i);
        return set;
    };
    EXPECT_EQ(storedFaults(), (std::vector<int>{0, 2, 127}));
    ASSERT_TRUE(b.Exchange(ClearFaultCommand(2)));
    EXPECT_EQ(b.LastFrame(), (std::vector<uint8_t>{0x09, 0x83, 1, 2, 0, 0x8F}));
    EXPECT_EQ(storedFaults(), (std::vector<int>{0, 127}));
    ASSERT_TRUE(b.Exchange(ClearAllFaultsCommand()));
    EXPECT_EQ(storedFaults(), std::vector<int>{});

    // 0x85 binds a slot (a status-only reply), then 0x84 reads it.
    b.block.SetWord(0xF6DC, 1234);
    b.block.SetWord(0xF6B0, 2600);
    ASSERT_TRUE(b.Exchange(SetChannelCommand(0, 0xF6B0)));
    ASSERT_TRUE(b.Exchange(SetChannelCommand(3, 0xF6DC)));
    EXPECT_EQ(b.LastFrame(), (std::vector<uint8_t>{0x09, 0x85, 3, 0xDC, 0xF6, 0x63}));
    ASSERT_TRUE(b.Exchange(ReadLiveDataCommand()));
    EXPECT_EQ(b.LastFrame(), (std::vector<uint8_t>{0x09, 0x84, 0, 0, 0x0F, 0x9C}));
    EXPECT_EQ(LiveDataWord(ResponseBuffer, 0), 2600);
    EXPECT_EQ(LiveDataWord(ResponseBuffer, 3), 1234);

    EXPECT_FALSE(ComErrorShown);
    EXPECT_TRUE(b.boxes.empty());
}

// The text a fault gives depends on the verdicts of all ten tries, and a
// reply the machine holds up past the time-out changes one try's verdict.
// So the text shown is checked against the verdicts the link recorded (the
// rule itself is pinned in test_linkrules), the fault against the verdict it
// gives, and the row's text whenever every try got that verdict.
TEST(Exchange, TenFailedTriesRaiseThePopUpWithTheRightText) {
    struct Case {
        const char* name;
        sim::LineFault fault;
        TReplyVerdict verdict;
        const char* text;
    };
    auto fault = [](FaultMode mode, uint8_t code = 0x1F) {
        sim::LineFault f;
        f.mode = mode;
        f.frames = sim::FaultForGood;
        f.refusalCode = code;
        return f;
    };
    const Case cases[] = {
        {"dead line", fault(FaultMode::DeadLine), V::NoData,
         "Data not coming from the electronic block."},
        {"silent block behind an echoing line", fault(FaultMode::SilentBlock), V::NoData,
         "Data not coming from the electronic block."},
        {"wrong checksum", fault(FaultMode::BadChecksum), V::Corrupted, "Control sum error."},
        {"truncated reply", fault(FaultMode::Truncated), V::Corrupted, "Control sum error."},
        {"refusal 0x1F", fault(FaultMode::Refusal, 0x1F), V::WrongStatus, "Control sum error."},
        {"refusal 0x2F", fault(FaultMode::Refusal, 0x2F), V::WrongStatus, "Incorrect command."},
        {"refusal 0x3F", fault(FaultMode::Refusal, 0x3F), V::WrongStatus, "Command is cancelled."},
        {"refusal 0x4F", fault(FaultMode::Refusal, 0x4F), V::WrongStatus, "Packet error."},
        {"refusal 0x5F", fault(FaultMode::Refusal, 0x5F), V::WrongStatus, "Unsynchronization."},
        {"refusal 0x6F", fault(FaultMode::Refusal, 0x6F), V::WrongStatus,
         "Access restriction.Data transmit error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        // A good reply first: the buffer then holds a valid reply of the
        // same length, which must never pass for a fresh one.
        b.block.SetWord(0xF6B0, 100);
        ASSERT_TRUE(b.Exchange(ReadLiveDataCommand()));
        b.block.SetWord(0xF6B0, 200);
        b.block.ClearLog();

        b.block.Inject(c.fault);
        EXPECT_FALSE(b.Exchange(ReadLiveDataCommand()));
        EXPECT_EQ(b.block.FrameCount(), size_t(TBlockLink::Tries));
        EXPECT_EQ(b.link.LastTries, TBlockLink::Tries);
        EXPECT_EQ(b.link.LastOutcome(), TLinkOutcome::NoAnswer);
        EXPECT_TRUE(ComErrorShown);
        EXPECT_TRUE(SomeTryWas(b.link, c.verdict));
        EXPECT_EQ(ComErrorText, TextFromVerdicts(b.link));
        bool everyTry = true;
        for (int i = 0; i < TBlockLink::Tries; ++i)
            everyTry = everyTry && b.link.LastVerdicts[i] == c.verdict;
        if (everyTry) {
            EXPECT_EQ(ComErrorText, c.text);
        }
        EXPECT_EQ(b.popUps, std::vector<std::string>{ComErrorText}); // it came up with the text
        EXPECT_TRUE(b.boxes.empty());
    }
}

TEST(Exchange, GarbageOnTheLineNeverPassesAsAReply) {
    Bench b;
    b.block.SetWord(0xF6B0, 100);
    ASSERT_TRUE(b.Exchange(ReadLiveDataCommand()));
    b.block.Inject(FaultMode::Garbage, sim::FaultForGood);
    EXPECT_FALSE(b.Exchange(ReadLiveDataCommand()));
    EXPECT_TRUE(ComErrorShown);
}

TEST(Exchange, PopUpKeepsItsTextUntilTheLinkIsBack) {
    Bench b;
    b.block.Inject(FaultMode::DeadLine, sim::FaultForGood);
    EXPECT_FALSE(b.Exchange(ReadFaultsCommand()));
    ASSERT_TRUE(ComErrorShown);
    const std::vector<std::string> once = {"Data not coming from the electronic block."};
    EXPECT_EQ(b.popUps, once);

    // Another kind of failure: the pop-up is not raised again; the new text
    // is kept for the next one.
    b.block.ClearInjected();
    b.block.Inject(FaultMode::BadChecksum, sim::FaultForGood);
    EXPECT_FALSE(b.Exchange(ReadFaultsCommand()));
    EXPECT_EQ(b.popUps, once);
    EXPECT_EQ(ComErrorText, "Control sum error.");
    EXPECT_FALSE(b.link.ChanResendFlag);

    // The first good exchange removes it and asks for the channels again.
    bool closed = false;
    LinkHooks().ClosePopUp = [&closed] { closed = true; };
    b.block.ClearInjected();
    EXPECT_TRUE(b.Exchange(ReadFaultsCommand()));
    EXPECT_FALSE(ComErrorShown);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(b.link.ChanResendFlag);

    // A success with no pop-up leaves the flag alone.
    b.link.ChanResendFlag = false;
    EXPECT_TRUE(b.Exchange(ReadFaultsCommand()));
    EXPECT_FALSE(b.link.ChanResendFlag);
}

TEST(Exchange, RecoveryWithinTheTenTriesNeedsNoPopUp) {
    Bench b;
    b.block.Inject(FaultMode::SilentBlock, 3);
    b.block.SetWord(0xF6B0, 4321);
    EXPECT_TRUE(b.Exchange(ReadLiveDataCommand()));
    EXPECT_EQ(b.block.FrameCount(), 4u);
    EXPECT_EQ(b.link.LastTries, 4);
    EXPECT_EQ(LiveDataWord(ResponseBuffer, 0), 4321);
    EXPECT_FALSE(ComErrorShown);
}

TEST(Exchange, SendFailureShowsTheBoxOnceAndTriesNoMore) {
    Bench b;
    b.link.NoDataFlag = true;
    b.link.SumOkFlag = true;
    b.block.HangUp();
    bool nested = true;
    LinkHooks().ErrorBox = [&](const char* text, const char* caption) {
        b.boxes.push_back(std::string(caption) + ": " + text);
        // A window timer firing inside the box's loop must not start a
        // second exchange in the middle of this one.
        nested = b.Exchange(ReadLiveDataCommand());
    };
    EXPECT_FALSE(b.Exchange(ReadLiveDataCommand()));
    EXPECT_FALSE(nested);
    EXPECT_EQ(b.boxes,
              std::vector<std::string>{
                  "Communication error: Fails to transfer the data to the electronic block."});
    EXPECT_FALSE(ComErrorShown);
    EXPECT_TRUE(b.link.NoDataFlag);
    EXPECT_TRUE(b.link.SumOkFlag);
}

TEST(Exchange, StrayBytesWaitingBeforeAnExchangeAreNotItsReply) {
    Bench b;
    b.block.SetWord(0xF6B0, 77);
    // A complete, valid-looking echo and reply with other values.
    std::vector<uint8_t> stray = {0x09, 0x84, 0x00, 0x00, 0x0F, 0x9C, 0x09, 0x00};
    uint8_t sum = 0x09;
    for (int i = 0; i < 2 * MeasurementSlots; ++i) {
        stray.push_back(0x55);
        sum = uint8_t(sum + 0x55);
    }
    stray[7] = sum;
    b.block.SendStray(stray);
    for (int i = 0; i < 200 && b.port.CountRX() < stray.size(); ++i)
        QThread::msleep(1);
    ASSERT_EQ(b.port.CountRX(), stray.size());

    ASSERT_TRUE(b.Exchange(ReadLiveDataCommand()));
    EXPECT_EQ(LiveDataWord(ResponseBuffer, 0), 77);
    EXPECT_EQ(b.block.FrameCount(), 1u);
}

TEST(Exchange, StatusOnlyReplyChecksOnlyTheStatus) {
    Bench b;
    // The checksum position holds a leftover that would not match.
    ResponseBuffer[ChecksumOffset] = 0xEE;
    EXPECT_TRUE(b.Exchange(SetChannelCommand(1, 0xF6DC)));
    EXPECT_EQ(b.block.FrameCount(), 1u);
    EXPECT_EQ(b.block.Frames().back().reply, std::vector<uint8_t>{StartByte});
}

TEST(Exchange, PortThatCannotOpenIsReportedWithItsNumber) {
    Bench b;
    TCommPortDriver other;
    ApplyLinkPortDesign(other);
    TBlockLink link;
    link.SetPortDriver(&other);
    EXPECT_FALSE(link.OpenPort(2));
    EXPECT_EQ(other.PortName(), "\\\\.\\COM3");
    // COM1 is held by the bench's own link: a second opener fails too.
    EXPECT_FALSE(link.OpenPort(0));
    EXPECT_EQ(b.boxes, (std::vector<std::string>{
                           "COM-port open error: Port COM3 does not exist or, is already used.",
                           "COM-port open error: Port COM1 does not exist or, is already used."}));
    // The box tells why, for whoever opens its details.
    EXPECT_EQ(b.line.boxDetails,
              (std::vector<std::string>{
                  "dosdevices/com3: No such file or directory. Link the adapter there, in the "
                  "folder the program starts from: mkdir -p dosdevices && ln -s /dev/ttyUSB0 "
                  "dosdevices/com3",
                  "dosdevices/com1 \u2192 " + b.block.SlavePath() +
                      ": Device or resource busy. Another program holds the port (a modem "
                      "manager may take ttyACM adapters)."}));
}

namespace {
const char* const SendFailure = "Fails to transfer the data to the electronic block.";
const std::vector<std::string> SendFailureBox = {std::string("Communication error: ") +
                                                 SendFailure};
constexpr int BackWithinMs = 10000;

// Exchanges until one is answered (a lost port is looked for again every
// half second); false when none is within the bound.
bool AnsweredAgain(Bench& b) {
    for (int waited = 0; waited < BackWithinMs; waited += 10) {
        if (b.Exchange(ReadLiveDataCommand()))
            return true;
        QThread::msleep(10);
    }
    return false;
}
} // namespace

TEST(Exchange, PulledAdapterClosesThePortAndSaysSoOnce) {
    struct Case {
        const char* name;
        bool midExchange; // the line goes while a request waits for its reply
    };
    for (const Case c : {Case{"between exchanges", false}, Case{"mid exchange", true}}) {
        SCOPED_TRACE(c.name);
        Bench b;
        ASSERT_TRUE(b.Exchange(ReadLiveDataCommand()));
        b.block.ClearLog();
        if (c.midExchange)
            b.block.Inject(FaultMode::HangUp);
        else
            b.Pull();

        EXPECT_FALSE(b.Exchange(ReadLiveDataCommand()));
        EXPECT_FALSE(b.port.Connected()) << "the device is let go at once";
        EXPECT_EQ(b.block.FrameCount(), c.midExchange ? 1u : 0u) << "no try after the loss";
        EXPECT_EQ(b.link.LastOutcome(), TLinkOutcome::PortLost);
        // While the adapter is away every exchange fails with the pop-up
        // that says so; there is no second box.
        for (int i = 0; i < 20; ++i)
            EXPECT_FALSE(b.Exchange(ReadLiveDataCommand()));
        EXPECT_EQ(b.boxes, SendFailureBox);
        EXPECT_EQ(b.popUps, std::vector<std::string>{SendFailure});
        EXPECT_TRUE(ComErrorShown);
        EXPECT_FALSE(b.port.Connected());

        // Plugged back (a new device under the same link): the exchanges
        // find it by themselves, the pop-up goes, the set-up is asked for.
        b.PlugBack();
        EXPECT_TRUE(AnsweredAgain(b));
        EXPECT_EQ(b.link.Reopens(), 1);
        EXPECT_FALSE(ComErrorShown);
        EXPECT_TRUE(b.link.ChanResendFlag);
        EXPECT_EQ(b.boxes, SendFailureBox);
    }
}

TEST(Exchange, AdapterPulledWhileIdleAndPluggedBackIsFoundWithoutAMessage) {
    Bench b;
    ASSERT_TRUE(b.Exchange(ReadLiveDataCommand()));
    b.Pull();
    b.PlugBack();
    b.keys.clear();
    EXPECT_TRUE(b.link.EnsurePortOpen(0));
    EXPECT_TRUE(b.port.Connected());
    EXPECT_TRUE(b.Exchange(ReadLiveDataCommand()));
    EXPECT_TRUE(b.boxes.empty());
    EXPECT_TRUE(b.popUps.empty());
    EXPECT_TRUE(b.keys.empty()) << "the block commands stayed on";

    // A port that is up stays as it is.
    EXPECT_TRUE(b.link.EnsurePortOpen(0));
    EXPECT_TRUE(b.Exchange(ReadLiveDataCommand()));
}

TEST(Exchange, AdapterPulledAndNotBackGivesTheOpenFailureOnce) {
    Bench b;
    b.Pull();
    b.keys.clear();
    EXPECT_FALSE(b.link.EnsurePortOpen(0));
    EXPECT_FALSE(b.port.Connected());
    EXPECT_EQ(b.boxes, std::vector<std::string>{
                           "COM-port open error: Port COM1 does not exist or, is already used."});
    EXPECT_TRUE(b.keys.empty()) << "the block commands stay on, to try again";
    EXPECT_FALSE(b.Exchange(ReadLiveDataCommand()));
    EXPECT_EQ(b.boxes.size(), 1u);

    // Choosing the port again once it is back opens it.
    b.PlugBack();
    EXPECT_TRUE(b.link.OpenPort(0));
    EXPECT_TRUE(b.Exchange(ReadLiveDataCommand()));
}
