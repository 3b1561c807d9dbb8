#pragma once

#include "link/CommandSet.h"

#include <cstdint>

class TCommPortDriver;

// The shared request frame and response buffer of the exchange.
extern TRequestFrame RequestFrame;
extern TResponseBuffer ResponseBuffer;
// Test hook: both buffers back to zero.
void ResetExchangeBuffers();

// Texts of the link, exactly as shown.
namespace linktexts {
constexpr const char* SendFailure = "Fails to transfer the data to the electronic block.";
constexpr const char* SendFailureCaption = "Communication error";
constexpr const char* PortOpenFailure = "Port COM%d does not exist or, is already used.";
constexpr const char* PortOpenFailureCaption = "COM-port open error";
constexpr const char* NoData = "Data not coming from the electronic block.";
constexpr const char* ChecksumError = "Control sum error.";
} // namespace linktexts

// The refusal text for a refusal status byte, or null for any other byte.
const char* RefusalText(uint8_t status);

// Puts the port component's settings for the block link: "\\.\COM1" until
// the settings choose a port, 38400 baud, short queues, a 5 ms input
// time-out and no output time-out.
void ApplyLinkPortDesign(TCommPortDriver& port);

// The one road to the block: opens the port, and runs one request/response
// exchange with checks and retries. The live data window is one of these,
// and every window that talks to the block calls it.
class TBlockLink {
public:
    virtual ~TBlockLink() = default;

    static constexpr int Tries = 10;
    static constexpr uint32_t ShortWaitMs = 1;
    static constexpr uint32_t LongWaitMs = 30;
    static constexpr uint32_t LinkBaudRate = 38400;

    bool NoDataFlag = false;
    bool SumOkFlag = false;
    bool ChanResendFlag = false;
    // Requests the last exchange sent: 1 when the first try succeeded, up to
    // Tries; 0 when it sent none.
    int LastTries = 0;

    void SetPortDriver(TCommPortDriver* port) { port_ = port; }
    TCommPortDriver* PortDriver() const { return port_; }

    // Opens COM(portIndex + 1) at the link's rate, reports a failure, and
    // enables or disables the block commands. True when the port is open.
    // A port still open on a line that has hung up is closed first.
    bool OpenPort(int32_t portIndex);

    // Before a block command: a port that was lost (closed by an exchange,
    // or hung up while nobody used it) is opened again, as OpenPort does,
    // failure message included. True when the port is open and its line up.
    bool EnsurePortOpen(int32_t portIndex);

    // One exchange of the global request frame (bytes 0..4 filled by the
    // caller). True when a verified reply is in the global response buffer.
    // A send that fails or a line that has hung up (the adapter pulled)
    // closes the port at once and shows the send failure once; while the
    // port is closed every exchange fails without a word, until
    // EnsurePortOpen or OpenPort opens it again.
    bool ComSendReceive(uint8_t wait, int replyLength);

    // Enables or disables the commands that talk to the block: the hook by
    // which the window side learns whether the port is open.
    virtual void MenuKeysOnOff(uint8_t on) { (void)on; }

private:
    void DropLateBytes();
    void ChooseErrorText();
    void LosePort();

    TCommPortDriver* port_ = nullptr;
    bool busy_ = false;
};
