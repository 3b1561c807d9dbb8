// The block exchange on the system's COM ports, against simulators running
// outside the test (see ComPorts.h): every command answered at the first
// try, ten silent tries raising the pop-up, a closed line let go with one
// message, a port that is not there named by its number.
#include "ComPorts.h"

#include "link/BlockLink.h"
#include "link/CPDrv.h"
#include "link/LinkState.h"
#include "platform/PortName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Given to the port after ApplyLinkPortDesign in the fixture, so this value, and not whatever the
// design sets, is the input time-out in force for every test here.
constexpr uint32_t TestInputTimeoutMs = 50; // a loaded machine cannot fail a try

// A link on its own port component, with what it shows collected.
struct Link : ::testing::Test {
    // Declared before link on purpose: members are built in declaration order, so the port exists
    // when link takes its address.
    TCommPortDriver port;
    TBlockLink link{&port};
    // Each error box is recorded as "caption: text" by both error hooks, so a test can compare
    // whole messages; details gets only the third argument of the detailed box.
    std::vector<std::string> boxes;
    std::vector<std::string> details;
    std::vector<std::string> popUps;

    Link() {
        // Global link state and exchange buffers are cleared first, so an outcome or reply bytes
        // left by an earlier test cannot satisfy checks such as the status byte in ResponseBuffer.
        ResetLinkState();
        ResetExchangeBuffers();
        ApplyLinkPortDesign(port);
        port.SetInputTimeout(TestInputTimeoutMs);
        LinkHooks().ErrorBox = [this](const char* text, const char* caption) {
            boxes.push_back(std::string(caption) + ": " + text);
        };
        LinkHooks().ErrorBoxWithDetails = [this](const char* text, const char* caption,
                                                 const char* why) {
            boxes.push_back(std::string(caption) + ": " + text);
            details.push_back(why);
        };
        // ComErrorText is read when the pop-up is raised, so the recorded text is the one set for
        // that failure.
        LinkHooks().ShowPopUp = [this] { popUps.push_back(ComErrorText); };
    }
    // The hooks go back to a default TLinkHooks because the lambdas capture this and must not
    // outlive the fixture.
    ~Link() override { LinkHooks() = TLinkHooks(); }

    // The port index OpenPort takes for "\\.\COMn".
    static int32_t IndexOf(const std::string& name) {
        // For "\\.\COM3" the parser yields 3 and the index is 2; the missing-port test turns the
        // index back into the number with index + 1.
        unsigned number = 0;
        EXPECT_TRUE(platform::ParseComPortName(name, number)) << name;
        return int32_t(number) - 1;
    }
};

// Name becomes the suffix of the test name, and Make builds the command fresh for each run.
struct CommandCase {
    const char* Name;
    TCommand (*Make)();
};

class EveryCommand : public Link, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(EveryCommand, IsAnsweredAtTheFirstTry) {
    QB_NEED_PORT(name, "QB_TEST_PORT");
    // When the open fails, the last error box is printed with the failure.
    ASSERT_TRUE(link.OpenPort(IndexOf(name))) << (boxes.empty() ? "" : boxes.back());
    const TCommand command = GetParam().Make();
    EXPECT_TRUE(link.Exchange(command));
    EXPECT_EQ(link.LastOutcome(), TLinkOutcome::Answered);
    // One try only: a retry would pass Exchange but fail this check.
    EXPECT_EQ(link.LastTries, 1);
    EXPECT_EQ(ResponseBuffer[StatusOffset], StartByte);
    // For a reply of StatusOnlyReply bytes or fewer, only the status byte is checked.
    if (command.ReplyLength > StatusOnlyReply) { // a status alone has no checksum
        EXPECT_EQ(ResponseBuffer[ChecksumOffset],
                  ReplyChecksum(ResponseBuffer, command.ReplyLength));
    }
    EXPECT_TRUE(popUps.empty());
    EXPECT_TRUE(boxes.empty());
}

const CommandCase CommandCases[] = {
    {"ReadIdentification_80", ReadIdentificationCommand},
    {"ReadWorkingTimes_81", ReadWorkingTimesCommand},
    {"ReadFaults_83", ReadFaultsCommand},
    {"SetChannel_85", [] { return SetChannelCommand(0, 0xF6B0); }},
    {"ReadLiveData_84", ReadLiveDataCommand},
};

// With this name generator a case runs as, for example,
// Cases/EveryCommand.IsAnsweredAtTheFirstTry/ReadFaults_83.
INSTANTIATE_TEST_SUITE_P(Cases, EveryCommand, ::testing::ValuesIn(CommandCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Link, TenSilentTriesRaiseThePopUpWithTheNoDataText) {
    QB_NEED_PORT(name, "QB_TEST_SILENT_PORT");
    ASSERT_TRUE(link.OpenPort(IndexOf(name)));
    EXPECT_FALSE(link.Exchange(ReadIdentificationCommand()));
    EXPECT_EQ(link.LastOutcome(), TLinkOutcome::NoAnswer);
    // Every try is used before the exchange gives up.
    EXPECT_EQ(link.LastTries, TBlockLink::Tries);
    // Exactly one pop-up with the no-data text, and no error box besides it.
    EXPECT_EQ(popUps, std::vector<std::string>{linktexts::NoData});
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Link, AClosedLineIsLetGoWithOneMessage) {
    QB_NEED_PORT(name, "QB_TEST_HANGUP_PORT");
    ASSERT_TRUE(link.OpenPort(IndexOf(name)));
    EXPECT_FALSE(link.Exchange(ReadIdentificationCommand()));
    EXPECT_EQ(link.LastOutcome(), TLinkOutcome::PortLost);
    EXPECT_TRUE(link.PortLost());
    EXPECT_FALSE(port.Connected());
    const std::vector<std::string> once = {std::string(linktexts::SendFailureCaption) + ": " +
                                           linktexts::SendFailure};
    EXPECT_EQ(boxes, once);
    // A second exchange on the lost port fails again, but boxes stays equal to once, so the
    // message is not repeated.
    EXPECT_FALSE(link.Exchange(ReadIdentificationCommand()));
    EXPECT_EQ(boxes, once);
}

TEST_F(Link, APortThatIsNotThereIsNamedByItsNumberWithTheSystemsReason) {
    QB_NEED_PORT(name, "QB_TEST_MISSING_PORT");
    const int32_t index = IndexOf(name);
    EXPECT_FALSE(link.OpenPort(index));
    const std::string number = std::to_string(index + 1);
    EXPECT_EQ(boxes, std::vector<std::string>{std::string(linktexts::PortOpenFailureCaption) +
                                              ": Port COM" + number +
                                              " does not exist or, is already used."});
    ASSERT_EQ(details.size(), 1u);
    // rfind with position 0 only matches at the start, so this checks that the detail begins with
    // the port's name and ": ".
    EXPECT_EQ(details[0].rfind(name + ": ", 0), 0u) << details[0];
}

} // namespace
