#pragma once

#include "link/CommandSet.h"
#include "link/LinkFlags.h"
#include "link/LinkPort.h"
#include "link/LinkTexts.h"

#include <cstdint>
#include <functional>

// The shared request frame and response buffer of the exchange.
extern TRequestFrame RequestFrame;
extern TResponseBuffer ResponseBuffer;
// Test hook: both buffers back to zero.
void ResetExchangeBuffers();

class TCommPortDriver;

// Puts the port component's settings for the block link: "\\.\COM1" until
// the settings choose a port, 38400 baud, short queues, a 5 ms input
// time-out and no output time-out.
void ApplyLinkPortDesign(TCommPortDriver& port);

// How the last exchange ended.
enum class TLinkOutcome {
    Answered,   // a verified reply is in the response buffer
    NoAnswer,   // ten tries failed; the pop-up shows why (LastOutcomeText)
    PortLost,   // the adapter is gone: the line hung up or took no byte, or
                // the port lost earlier could not be opened again yet
    PortClosed, // no port was open: it never opened, or was closed on purpose
    Busy,       // another exchange was under way (a timer inside a message box)
};

// The one road to the block: opens the port and runs each request/response
// exchange with its checks, retries, flags and link-error pop-up. The main
// window owns one; every window that talks to the block is handed it, and
// the command-line tool has its own.
class TBlockLink {
public:
    explicit TBlockLink(TLinkPort* port = nullptr) : port_(port) {}

    static constexpr int Tries = 10;
    static constexpr uint32_t ShortWaitMs = 1;
    static constexpr uint32_t LongWaitMs = 30;
    static constexpr uint32_t LinkBaudRate = 38400;
    // A lost port is looked for again at most this often.
    static constexpr uint32_t ReopenIntervalMs = 500;

    bool NoDataFlag = false;
    bool SumOkFlag = false;
    bool ChanResendFlag = false;
    // Requests the last exchange sent: 1 when the first try succeeded, up to
    // Tries; 0 when it sent none. LastVerdicts holds the verdict of each.
    int LastTries = 0;
    TReplyVerdict LastVerdicts[Tries] = {};
    // The flags as the last exchange found them: with LastVerdicts they fix
    // the text a failure gets (ErrorTextFor).
    TLinkFlags LastStartFlags;

    // Whoever shows the block commands learns here whether they can be used.
    std::function<void(bool on)> OnMenuKeys;

    void SetPortDriver(TLinkPort* port) { port_ = port; }
    TLinkPort* PortDriver() const { return port_; }

    TLinkFlags Flags() const { return {NoDataFlag, SumOkFlag}; }

    // Opens COM(portIndex + 1) at the link's rate, reports a failure, and
    // enables or disables the block commands. True when the port is open.
    // A port still open on a line that has hung up is closed first.
    bool OpenPort(int32_t portIndex);

    // Before a block command. True when the port is open and its line up;
    // a lost port (pulled while a window polled, or while nobody used it) is
    // opened again first. If that fails the open failure is shown; the block
    // commands stay on for a lost port, so the technician can try again.
    bool EnsurePortOpen(int32_t portIndex);

    // One exchange of the global request frame (bytes 0..4 filled by the
    // caller). True when a verified reply is in the global response buffer.
    // A send that fails or a line that hangs up (the adapter pulled) lets
    // the port go at once and shows the send failure once. From then on each
    // exchange first tries to open the same port again (at most every
    // ReopenIntervalMs); while that fails it fails with the pop-up saying
    // the data cannot be sent, and once it works the exchange goes on and
    // the channel set-up is asked for again.
    bool ComSendReceive(uint8_t wait, int replyLength);

    // Fills the request frame from the command and runs the exchange.
    bool Exchange(const TCommand& command);
    TLinkOutcome LastOutcome() const { return outcome_; }
    // What the technician is told of the last failure: the pop-up's text
    // after NoAnswer, the send failure after PortLost; empty otherwise.
    const char* LastOutcomeText() const;

    // The port was lost and is not open again yet.
    bool PortLost() const { return lost_; }
    // Times a lost port was found again.
    long Reopens() const { return reopens_; }

    // While no window talks to the block: a line that has hung up is let
    // go at once, without a word, so a re-plugged adapter gets its old name
    // back. True when it let the port go.
    bool ReleaseHungUpPort();

    // Enables or disables the commands that talk to the block.
    void MenuKeysOnOff(uint8_t on);

private:
    bool Fail(TLinkOutcome outcome);
    // The open failure's message box for COM(portIndex + 1), with its details.
    void ReportOpenFailure(int32_t portIndex, const char* traceLead);
    bool Reopen();
    void LosePort();
    void DropLateBytes();

    TLinkPort* port_ = nullptr;
    bool busy_ = false;
    bool lost_ = false;
    uint32_t lastReopenTry_ = 0;
    bool reopenTried_ = false;
    long reopens_ = 0;
    TLinkOutcome outcome_ = TLinkOutcome::PortClosed;
};
