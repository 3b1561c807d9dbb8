// The exchange's rules without a line or a clock: the flags and the pop-up's
// text as pure functions of the verdicts, then every rule of the exchange
// (ten tries, purge before send, the pause, late bytes, the pop-up once,
// recovery, the lost port found again) on a scripted port.
#include "ScriptedPort.h"
#include "link/BlockLink.h"
#include "link/LinkState.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using V = TReplyVerdict;

const char* const NoData = "Data not coming from the electronic block.";
const char* const ChecksumError = "Control sum error.";
const char* const SendFailure = "Fails to transfer the data to the electronic block.";

// 09 80 00 00 00 89: read the identification (reply of 10 bytes).
const std::vector<uint8_t> Ident = {0x09, 0x80, 0x00, 0x00, 0x00, 0x89};
// Status 9, checksum 0x2D = 9 + 1 + 2 + ... + 8, then the payload.
const std::vector<uint8_t> IdentReply = {0x09, 0x2D, 1, 2, 3, 4, 5, 6, 7, 8};

std::vector<uint8_t> Join(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const ScriptedPort::Try Good = {Join(Ident, IdentReply), {}};
const ScriptedPort::Try Silent = {Ident, {}}; // the line's echo, nothing more
ScriptedPort::Try Refused(uint8_t code) {
    return {Join(Ident, {code}), {}};
}
ScriptedPort::Try BadSum() {
    auto bytes = Join(Ident, IdentReply);
    bytes[EchoSize + 1] ^= 0x01;
    return {bytes, {}};
}

} // namespace

TEST(LinkFlags, TheTextAfterTenFailedTriesFollowsTheVerdicts) {
    struct Case {
        const char* name;
        TLinkFlags start;
        std::vector<V> verdicts;
        uint8_t status; // the status byte the last read left
        const char* text;
    };
    const TLinkFlags fresh{false, false};
    const TLinkFlags afterGood{false, true};
    auto times = [](int n, V v) { return std::vector<V>(size_t(n), v); };
    auto then = [](std::vector<V> a, const std::vector<V>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {"ten times nothing", afterGood, times(10, V::NoData), 0x09, NoData},
        {"no data, then nine refusals", afterGood, then({V::NoData}, times(9, V::WrongStatus)),
         0x2F, NoData},
        {"refusal 2F after a good reply", afterGood, times(10, V::WrongStatus), 0x2F,
         "Incorrect command."},
        {"refusal 6F after a good reply", afterGood, times(10, V::WrongStatus), 0x6F,
         "Access restriction.Data transmit error"},
        {"refusal 1F after a good reply", afterGood, times(10, V::WrongStatus), 0x1F,
         ChecksumError},
        {"refusal on a link that never had a good reply", fresh, times(10, V::WrongStatus), 0x2F,
         ChecksumError},
        {"noise status after a good reply", afterGood, times(10, V::WrongStatus), 0x42,
         ChecksumError},
        {"checksum, then no data", afterGood, then({V::Corrupted}, times(9, V::NoData)), 0x09,
         NoData},
        {"no data, then a checksum error", afterGood, then(times(9, V::NoData), {V::Corrupted}),
         0x09, ChecksumError},
        {"no data left from an earlier exchange, then refusals",
         {true, true},
         times(10, V::WrongStatus),
         0x3F,
         NoData},
        {"a corrupted reply, then refusals", afterGood,
         then({V::Corrupted}, times(9, V::WrongStatus)), 0x3F, ChecksumError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLinkFlags flags = c.start;
        for (V v : c.verdicts)
            flags = AfterTry(flags, v);
        EXPECT_STREQ(ErrorTextFor(flags, c.status), c.text);
    }
}

TEST(LinkFlags, AGoodReplyClearsNoDataAndSetsSumOk) {
    EXPECT_EQ(AfterTry({true, false}, V::Good), (TLinkFlags{false, true}));
    EXPECT_EQ(AfterTry({false, true}, V::Corrupted), (TLinkFlags{false, false}));
    EXPECT_EQ(AfterTry({true, false}, V::WrongStatus), (TLinkFlags{true, false}));
    EXPECT_EQ(AfterTry({false, true}, V::NoData), (TLinkFlags{true, true}));
}

namespace {

// A link on a scripted port and clock, with what it shows recorded.
struct Scripted {
    ScriptedTicks ticks;
    ScriptedPort port;
    TBlockLink link{&port};
    std::vector<std::string> boxes;
    std::vector<std::string> popUps;
    int popUpsClosed = 0;

    Scripted() {
        ResetLinkState();
        ResetExchangeBuffers();
        LinkHooks().ErrorBox = [this](const char* text, const char*) { boxes.push_back(text); };
        LinkHooks().ShowPopUp = [this] { popUps.push_back(ComErrorText); };
        LinkHooks().ClosePopUp = [this] { ++popUpsClosed; };
    }
    ~Scripted() {
        LinkHooks() = TLinkHooks();
        ResetLinkState();
    }

    bool Read() { return link.Exchange(ReadIdentificationCommand()); }
    void Plan(std::vector<ScriptedPort::Try> tries) {
        port.Plan.insert(port.Plan.end(), tries.begin(), tries.end());
    }
};

} // namespace

TEST(LinkRules, AGoodReplyPurgesSendsPausesAndReadsOnce) {
    Scripted s;
    s.Plan({Good});
    ASSERT_TRUE(s.Read());
    EXPECT_EQ(s.port.Calls, (std::vector<std::string>{"flush", "send", "read"}));
    EXPECT_EQ(s.port.Sent, std::vector<std::vector<uint8_t>>{Ident}); // checksum 0x89 added
    EXPECT_EQ(s.ticks.Sleeps, std::vector<uint64_t>{1000});           // 1 ms
    EXPECT_EQ(s.link.LastTries, 1);
    EXPECT_EQ(s.link.LastVerdicts[0], V::Good);
    EXPECT_EQ(s.link.LastOutcome(), TLinkOutcome::Answered);
    EXPECT_EQ(ResponseBuffer[EchoSize + 2], 1); // the payload is there

    // Clearing one fault waits 30 ms before reading.
    s.port.Plan.push_back({Join({0x09, 0x83, 1, 5, 0, 0x92}, {0x09}), {}});
    s.ticks.Sleeps.clear();
    ASSERT_TRUE(s.link.Exchange(ClearFaultCommand(5)));
    EXPECT_EQ(s.ticks.Sleeps, std::vector<uint64_t>{30000});
}

TEST(LinkRules, TenFailedTriesRaiseOnePopUpThatKeepsItsText) {
    Scripted s;
    s.Plan(std::vector<ScriptedPort::Try>(10, Silent));
    EXPECT_FALSE(s.Read());
    EXPECT_EQ(s.port.Count("send"), 10);
    EXPECT_EQ(s.link.LastOutcome(), TLinkOutcome::NoAnswer);
    EXPECT_STREQ(s.link.LastOutcomeText(), NoData);
    EXPECT_EQ(s.popUps, std::vector<std::string>{NoData});
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(s.link.LastVerdicts[i], V::NoData);

    // Another kind of failure: no second pop-up; the text is chosen again
    // for the next one.
    s.Plan({BadSum(), BadSum(), BadSum(), BadSum(), BadSum(), BadSum(), BadSum(), BadSum(),
            BadSum(), BadSum()});
    EXPECT_FALSE(s.Read());
    EXPECT_EQ(s.popUps.size(), 1u);
    EXPECT_EQ(ComErrorText, ChecksumError);
    EXPECT_FALSE(s.link.ChanResendFlag);

    // The first good reply removes it and asks for the channel set-up again;
    // a good reply with no pop-up leaves that request alone.
    s.Plan({Good});
    EXPECT_TRUE(s.Read());
    EXPECT_EQ(s.popUpsClosed, 1);
    EXPECT_FALSE(ComErrorShown);
    EXPECT_TRUE(s.link.ChanResendFlag);
    s.link.ChanResendFlag = false;
    s.Plan({Good});
    EXPECT_TRUE(s.Read());
    EXPECT_FALSE(s.link.ChanResendFlag);
}

TEST(LinkRules, ARefusalAfterAGoodReplyGetsItsOwnText) {
    Scripted s;
    s.Plan({Good});
    ASSERT_TRUE(s.Read());
    s.Plan(std::vector<ScriptedPort::Try>(10, Refused(0x4F)));
    EXPECT_FALSE(s.Read());
    EXPECT_EQ(s.popUps, std::vector<std::string>{"Packet error."});
    EXPECT_EQ(s.link.LastStartFlags, (TLinkFlags{false, true}));
}

TEST(LinkRules, LateBytesOfAFailedTryAreReadAwayBeforeTheNextTry) {
    Scripted s;
    // A reply cut short whose rest comes late, then a good reply; the late
    // bytes of the good try's predecessor are read away after it too.
    auto cut = Join(Ident, IdentReply);
    const std::vector<uint8_t> rest(cut.begin() + 10, cut.end());
    cut.resize(10);
    s.Plan({{cut, rest}, {Join(Ident, IdentReply), {0x09, 0x2D}}});
    ASSERT_TRUE(s.Read());
    EXPECT_EQ(s.link.LastTries, 2);
    EXPECT_EQ(s.link.LastVerdicts[0], V::Corrupted);
    EXPECT_EQ(s.port.LateTaken, (std::vector<bool>{true, true}));
    EXPECT_EQ(s.port.Calls, (std::vector<std::string>{"flush", "send", "read", "read", "flush",
                                                      "send", "read", "read"}));
    // A silent try reads once: nothing came, nothing is on its way.
    s.port.Calls.clear();
    s.Plan({Silent, Good});
    ASSERT_TRUE(s.Read());
    EXPECT_EQ(s.port.Count("read"), 3);
}

TEST(LinkRules, ASendThatFailsLetsThePortGoAndSaysSoOnce) {
    Scripted s;
    s.link.NoDataFlag = true;
    s.link.SumOkFlag = true;
    bool nested = true;
    LinkHooks().ErrorBox = [&](const char* text, const char*) {
        s.boxes.push_back(text);
        // A timer firing inside the box's loop starts no second exchange.
        nested = s.Read();
        EXPECT_EQ(s.link.LastOutcome(), TLinkOutcome::Busy);
    };
    s.port.SendFailsFrom = 0;
    EXPECT_FALSE(s.Read());
    EXPECT_FALSE(nested);
    EXPECT_EQ(s.link.LastOutcome(), TLinkOutcome::PortLost);
    EXPECT_EQ(s.boxes, std::vector<std::string>{SendFailure});
    EXPECT_EQ(s.port.Count("send"), 1) << "no further try";
    EXPECT_FALSE(s.port.Open) << "the device is let go at once";
    EXPECT_TRUE(s.popUps.empty());
    EXPECT_TRUE(s.link.NoDataFlag);
    EXPECT_TRUE(s.link.SumOkFlag);
    EXPECT_TRUE(s.link.PortLost());
}

TEST(LinkRules, ALostPortIsLookedForAgainAtMostEveryHalfSecond) {
    Scripted s;
    s.port.HungUp = true; // pulled between two exchanges
    EXPECT_FALSE(s.Read());
    EXPECT_EQ(s.port.Count("send"), 0);
    EXPECT_EQ(s.boxes, std::vector<std::string>{SendFailure});

    // Still away: the exchange fails with the pop-up, and the port is tried
    // again only once half a second has gone by.
    s.port.OpenWorks = false;
    EXPECT_FALSE(s.Read());
    EXPECT_EQ(s.link.LastOutcome(), TLinkOutcome::PortLost);
    EXPECT_EQ(s.popUps, std::vector<std::string>{SendFailure});
    EXPECT_EQ(s.port.Count("open"), 1);
    s.ticks.AdvanceMs(TBlockLink::ReopenIntervalMs - 1);
    EXPECT_FALSE(s.Read());
    EXPECT_EQ(s.port.Count("open"), 1);
    s.ticks.AdvanceMs(1);
    EXPECT_FALSE(s.Read());
    EXPECT_EQ(s.port.Count("open"), 2);
    EXPECT_EQ(s.boxes.size(), 1u) << "one box for the loss, never one per try";
    EXPECT_EQ(s.popUps.size(), 1u);

    // Back: the exchange goes on, the pop-up goes, the set-up is asked for.
    s.port.OpenWorks = true;
    s.ticks.AdvanceMs(TBlockLink::ReopenIntervalMs);
    s.Plan({Good});
    EXPECT_TRUE(s.Read());
    EXPECT_EQ(s.link.Reopens(), 1);
    EXPECT_FALSE(s.link.PortLost());
    EXPECT_FALSE(ComErrorShown);
    EXPECT_TRUE(s.link.ChanResendFlag);
}

TEST(LinkRules, APortBackAtOnceStillAsksForTheSetUp) {
    Scripted s;
    s.port.HungUp = true;
    EXPECT_FALSE(s.Read());
    s.Plan({Good});
    EXPECT_TRUE(s.Read()); // found on the first look, no pop-up ever shown
    EXPECT_TRUE(s.popUps.empty());
    EXPECT_TRUE(s.link.ChanResendFlag);
}

TEST(LinkRules, AClosedPortFailsQuietly) {
    Scripted s;
    s.port.Open = false; // never opened, or closed for another port
    EXPECT_FALSE(s.Read());
    EXPECT_EQ(s.link.LastOutcome(), TLinkOutcome::PortClosed);
    EXPECT_TRUE(s.port.Calls.empty());
    EXPECT_TRUE(s.boxes.empty());
    EXPECT_TRUE(s.popUps.empty());
}

TEST(LinkRules, ALineThatHangsUpWhileIdleIsLetGoWithoutAWord) {
    Scripted s;
    EXPECT_FALSE(s.link.ReleaseHungUpPort()) << "a line that is up stays open";
    s.port.HungUp = true;
    EXPECT_TRUE(s.link.ReleaseHungUpPort());
    EXPECT_FALSE(s.port.Open);
    EXPECT_TRUE(s.boxes.empty());

    // The next block command finds it again, or says it cannot; the block
    // commands stay on either way.
    std::vector<bool> keys;
    s.link.OnMenuKeys = [&keys](bool on) { keys.push_back(on); };
    s.port.OpenWorks = false;
    EXPECT_FALSE(s.link.EnsurePortOpen(0));
    EXPECT_EQ(s.boxes, std::vector<std::string>{"Port COM1 does not exist or, is already used."});
    s.port.OpenWorks = true;
    EXPECT_TRUE(s.link.EnsurePortOpen(0));
    EXPECT_TRUE(keys.empty());
}
