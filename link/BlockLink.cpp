#include "link/BlockLink.h"

#include "link/CPDrv.h"
#include "link/LinkState.h"
#include "link/LinkTrace.h"
#include "link/OpenFailureText.h"
#include "link/ReplyVerdict.h"
#include "platform/Tick.h"

#include <algorithm>
#include <cstdio>
#include <string>

TRequestFrame RequestFrame;
TResponseBuffer ResponseBuffer;

void ResetExchangeBuffers() {
    RequestFrame = TRequestFrame{};
    ResponseBuffer = TResponseBuffer{};
}

namespace {

constexpr int32_t LastPortIndex = 5;
constexpr const char* DesignPortName = "\\\\.\\COM1";
constexpr uint32_t LinkOutBufSize = 128;
constexpr uint16_t LinkPollingDelay = 5;
constexpr uint32_t LinkInputTimeout = 5;
constexpr uint16_t LinkOutputTimeout = 0;

// Clears the busy mark however the exchange ends.
class BusyGuard {
public:
    explicit BusyGuard(bool& busy) : busy_(busy) { busy_ = true; }
    ~BusyGuard() { busy_ = false; }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    bool& busy_;
};

} // namespace

void ApplyLinkPortDesign(TCommPortDriver& port) {
    port.SetPort(pnCustom);
    port.SetPortName(DesignPortName);
    port.SetBaudRate(brCustom);
    port.SetBaudRateValue(TBlockLink::LinkBaudRate);
    port.SetOutBufSize(LinkOutBufSize);
    port.SetPacketMode(pmPass);
    port.SetPollingDelay(LinkPollingDelay);
    port.SetInputTimeout(LinkInputTimeout);
    port.SetOutputTimeout(LinkOutputTimeout);
}

void TBlockLink::MenuKeysOnOff(uint8_t on) {
    if (OnMenuKeys)
        OnMenuKeys(on != 0);
}

bool TBlockLink::OpenPort(int32_t portIndex) {
    bool opened = false;
    lost_ = false;
    if (port_) {
        if (port_->LineHungUp())
            port_->Disconnect();
        if (portIndex >= 0 && portIndex <= LastPortIndex)
            port_->SetPort(pnCOM1 + portIndex);
        port_->SetBaudRateValue(LinkBaudRate);
        // All reading is done by the exchange: the driver's own polling
        // stays paused for good.
        port_->PausePolling();
        opened = port_->Connect();
    }
    if (!opened) {
        ReportOpenFailure(portIndex, "cannot open: ");
    } else {
        TracePort("opened " + port_->PortName());
    }
    MenuKeysOnOff(opened);
    return opened;
}

bool TBlockLink::EnsurePortOpen(int32_t portIndex) {
    if (port_ && port_->Connected() && !port_->LineHungUp())
        return true;
    if (!lost_ && !(port_ && port_->Connected()))
        return OpenPort(portIndex);
    // A lost port: the same port again. The commands stay on whatever comes.
    ReleaseHungUpPort();
    if (Reopen())
        return true;
    ReportOpenFailure(portIndex, "lost port not back: ");
    return false;
}

void TBlockLink::ReportOpenFailure(int32_t portIndex, const char* traceLead) {
    char text[128];
    std::snprintf(text, sizeof text, linktexts::PortOpenFailure, int(portIndex + 1));
    const std::string details = port_ ? OpenFailureDetails(port_->LastOpenFailure()) : "";
    TracePort(traceLead + details);
    ShowErrorBox(text, linktexts::PortOpenFailureCaption, details.c_str());
}

bool TBlockLink::ReleaseHungUpPort() {
    if (busy_ || !port_ || !port_->Connected() || !port_->LineHungUp())
        return false;
    port_->Disconnect();
    lost_ = true;
    reopenTried_ = false;
    TracePort("line hung up while idle: let go " + port_->PortName());
    return true;
}

bool TBlockLink::Reopen() {
    if (!port_)
        return false;
    lastReopenTry_ = platform::TickCount();
    reopenTried_ = true;
    // The port keeps its name: a "\\.\COMn" link is resolved anew, so an
    // adapter that came back as another device is found through it.
    if (!port_->Connect()) {
        TracePort("lost port not back: " + OpenFailureDetails(port_->LastOpenFailure()));
        return false;
    }
    TracePort("lost port found again: " + port_->PortName());
    lost_ = false;
    ++reopens_;
    // The block may have lost its channel bindings while it was away.
    ChanResendFlag = true;
    return true;
}

const char* TBlockLink::LastOutcomeText() const {
    switch (outcome_) {
    case TLinkOutcome::NoAnswer:
        return ComErrorText.c_str();
    case TLinkOutcome::PortLost:
        return linktexts::SendFailure;
    default:
        return "";
    }
}

bool TBlockLink::Fail(TLinkOutcome outcome) {
    outcome_ = outcome;
    return false;
}

bool TBlockLink::Exchange(const TCommand& command) {
    FillFrame(RequestFrame, command);
    return ComSendReceive(command.Wait, command.ReplyLength);
}

bool TBlockLink::ComSendReceive(uint8_t wait, int replyLength) {
    // A second call while one runs (a timer firing inside a message box's
    // loop) must not touch the line in the middle of the first exchange.
    if (busy_)
        return Fail(TLinkOutcome::Busy);
    LastTries = 0;
    if (!port_)
        return Fail(TLinkOutcome::PortClosed);
    BusyGuard guard(busy_);
    if (!port_->Connected()) {
        // A port closed on purpose, or one that failed to open, fails
        // quietly: its failure has been told once already.
        if (!lost_)
            return Fail(TLinkOutcome::PortClosed);
        const bool due =
            !reopenTried_ || platform::TickCount() - lastReopenTry_ >= ReopenIntervalMs;
        if (!due || !Reopen()) {
            // The pop-up says the data cannot be sent while the adapter is
            // away; a pop-up already up keeps the text it came with.
            ComErrorText = linktexts::SendFailure;
            ShowComErrorForm();
            return Fail(TLinkOutcome::PortLost);
        }
    }
    replyLength = std::clamp(replyLength, StatusOnlyReply, ResponseBufferSize - EchoSize);
    const uint32_t want = uint32_t(EchoSize + replyLength);
    LastStartFlags = Flags();

    for (int attempt = 0; attempt < Tries; ++attempt) {
        RequestFrame[RequestSize - 1] = FrameChecksum(RequestFrame);
        // A line that hung up since the last try (or while idle) takes no
        // request: the adapter is gone.
        if (port_->LineHungUp()) {
            LosePort();
            return Fail(TLinkOutcome::PortLost);
        }
        // Stale bytes of an earlier exchange are dropped before sending, so
        // that neither the request nor its echo can be purged.
        port_->FlushBuffers(true, true);
        ++LastTries;
        if (port_->SendData(RequestFrame.Bytes, RequestSize) == 0) {
            LosePort();
            return Fail(TLinkOutcome::PortLost);
        }
        platform::SleepMs(wait ? LongWaitMs : ShortWaitMs);
        const uint32_t got = port_->ReadData(ResponseBuffer.Bytes, want);
        const TReplyVerdict verdict = JudgeReply(RequestFrame, ResponseBuffer, got, replyLength);
        LastVerdicts[attempt] = verdict;
        if (verdict != TReplyVerdict::Good && got > uint32_t(EchoSize))
            DropLateBytes();
        // A reply that came only after an earlier try had given up leaves
        // that try's reply, to its repeated request, on its way.
        if (verdict == TReplyVerdict::Good && attempt > 0)
            DropLateBytes();

        const TLinkFlags flags = AfterTry(Flags(), verdict);
        NoDataFlag = flags.NoData;
        SumOkFlag = flags.SumOk;
        if (LinkHooks().Trace)
            LinkHooks().Trace(TTryTrace{attempt + 1, RequestFrame.Bytes, RequestSize,
                                        ResponseBuffer.Bytes, got, verdict, flags});
        if (verdict != TReplyVerdict::Good)
            continue;
        if (ComErrorShown) {
            ChanResendFlag = true;
            CloseComErrorForm();
        }
        outcome_ = TLinkOutcome::Answered;
        return true;
    }

    ComErrorText = ErrorTextFor(Flags(), ResponseBuffer[StatusOffset]);
    ShowComErrorForm(); // keeps the pop-up and its text if already shown
    return Fail(TLinkOutcome::NoAnswer);
}

void TBlockLink::LosePort() {
    // Closed before the message is shown: the device is let go at once (a
    // re-plugged adapter gets its old name back), and whatever runs while
    // the message waits for OK finds the port closed and keeps quiet.
    port_->Disconnect();
    lost_ = true;
    reopenTried_ = false;
    TracePort("lost (hung up, or took no byte): let go " + port_->PortName());
    ShowErrorBox(linktexts::SendFailure, linktexts::SendFailureCaption);
}

void TBlockLink::DropLateBytes() {
    // Bytes still on their way when a try ends (the rest of a reply cut
    // short by a pause of the far end longer than the input time-out, or the
    // reply to a repeated request) would arrive after the next purge and
    // stand in front of the next echo, throwing every later try out of
    // step. One read until the line is quiet takes them away. The response
    // buffer keeps what the try read, for the caller or the error text.
    uint8_t late[ResponseBufferSize];
    port_->ReadData(late, sizeof late);
}
