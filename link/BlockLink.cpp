#include "link/BlockLink.h"

#include "link/CPDrv.h"
#include "link/LinkState.h"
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

// Refusal texts in the order of the refusal codes 0x1F .. 0x6F.
constexpr const char* RefusalTexts[RefusalCodes.size()] = {
    "Control sum error.", "Incorrect command.", "Command is cancelled.",
    "Packet error.",      "Unsynchronization.", "Access restriction.Data transmit error"};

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

const char* RefusalText(uint8_t status) {
    for (std::size_t i = 0; i < RefusalCodes.size(); ++i)
        if (RefusalCodes[i] == status)
            return RefusalTexts[i];
    return nullptr;
}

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

bool TBlockLink::OpenPort(int32_t portIndex) {
    bool opened = false;
    if (port_) {
        if (port_->LineHungUp())
            port_->Disconnect();
        if (portIndex >= 0 && portIndex <= LastPortIndex)
            port_->SetPort(static_cast<TPortNumber>(pnCOM1 + portIndex));
        port_->SetBaudRateValue(LinkBaudRate);
        // All reading is done by the exchange: the driver's own polling
        // stays paused for good.
        port_->PausePolling();
        opened = port_->Connect();
    }
    if (!opened) {
        char text[128];
        std::snprintf(text, sizeof text, linktexts::PortOpenFailure, int(portIndex + 1));
        const std::string details = port_ ? OpenFailureDetails(port_->LastOpenFailure()) : "";
        ShowErrorBox(text, linktexts::PortOpenFailureCaption, details.c_str());
    }
    MenuKeysOnOff(opened);
    return opened;
}

bool TBlockLink::EnsurePortOpen(int32_t portIndex) {
    if (port_ && port_->Connected() && !port_->LineHungUp())
        return true;
    return OpenPort(portIndex);
}

bool TBlockLink::ComSendReceive(uint8_t wait, int replyLength) {
    // A second call while one runs (a timer firing inside a message box's
    // loop) must not touch the line in the middle of the first exchange.
    // A closed port fails quietly: its loss, or its failure to open, has
    // been told once already, and a window polling on must not repeat it.
    if (busy_ || !port_ || !port_->Connected())
        return false;
    BusyGuard guard(busy_);
    LastTries = 0;
    replyLength = std::clamp(replyLength, StatusOnlyReply, ResponseBufferSize - EchoSize);
    const uint32_t want = uint32_t(EchoSize + replyLength);

    for (int attempt = 0; attempt < Tries; ++attempt) {
        RequestFrame[RequestSize - 1] = FrameChecksum(RequestFrame);
        // A line that hung up since the last try (or while idle) takes no
        // request: the adapter is gone.
        if (port_->LineHungUp()) {
            LosePort();
            return false;
        }
        // Stale bytes of an earlier exchange are dropped before sending, so
        // that neither the request nor its echo can be purged.
        port_->FlushBuffers(true, true);
        ++LastTries;
        if (port_->SendData(RequestFrame.Bytes, RequestSize) == 0) {
            LosePort();
            return false;
        }
        platform::SleepMs(wait ? LongWaitMs : ShortWaitMs);
        const uint32_t got = port_->ReadData(ResponseBuffer.Bytes, want);
        const TReplyVerdict result = JudgeReply(RequestFrame, ResponseBuffer, got, replyLength);
        if (result != TReplyVerdict::Good && got > uint32_t(EchoSize))
            DropLateBytes();

        switch (result) {
        case TReplyVerdict::NoData:
            NoDataFlag = true;
            continue;
        case TReplyVerdict::WrongStatus:
            continue; // flags as they are; a refusal code picks the text later
        case TReplyVerdict::Corrupted:
            NoDataFlag = false;
            SumOkFlag = false;
            continue;
        case TReplyVerdict::Good:
            // A reply that came only after an earlier try had given up
            // leaves that try's reply, to its repeated request, on its way.
            if (attempt > 0)
                DropLateBytes();
            NoDataFlag = false;
            SumOkFlag = true;
            if (ComErrorShown) {
                ChanResendFlag = true;
                CloseComErrorForm();
            }
            return true;
        }
    }

    ChooseErrorText();
    ShowComErrorForm(); // keeps the pop-up and its text if already shown
    return false;
}

void TBlockLink::LosePort() {
    // Closed before the message is shown: the device is let go at once (a
    // re-plugged adapter gets its old name back), and whatever runs while
    // the message waits for OK finds the port closed and keeps quiet.
    port_->Disconnect();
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

void TBlockLink::ChooseErrorText() {
    if (NoDataFlag)
        ComErrorText = linktexts::NoData;
    else if (!SumOkFlag)
        ComErrorText = linktexts::ChecksumError;
    else if (const char* refusal = RefusalText(ResponseBuffer[StatusOffset]))
        ComErrorText = refusal;
    else
        // A status byte that is neither the acknowledge nor a refusal is a
        // garbled reply. Keeping the old text would show an empty pop-up on a
        // first loss, or the reason of an earlier, different loss.
        ComErrorText = linktexts::ChecksumError;
}
