#pragma once

#include "link/BlockLink.h"
#include "link/CPDrv.h"
#include "tools/CliArgs.h"

#include <cstdint>
#include <string>

// The block link as the windows use it (the port component with the link's
// design settings, the one exchange with its checks, retries and link
// flags), with what the link asks to show printed on standard error: the
// message box text, and the pop-up's text when the block stops answering.
// One per program; it takes over the link's hooks while it lives.
class TCliLink {
public:
    TCliLink();
    ~TCliLink();
    TCliLink(const TCliLink&) = delete;
    TCliLink& operator=(const TCliLink&) = delete;

    // Opens the chosen port (the store file's port index when none was
    // chosen) at the link's rate. A failure is named on standard error.
    bool Open(const TPortChoice& choice, int32_t storePortIndex);

    // How long each try waits for more reply bytes (the link's 5 ms unless
    // set).
    void SetInputTimeout(int ms) { port_.SetInputTimeout(uint32_t(ms)); }
    // Every try on standard error, one line each ("link: try 1 out ...").
    void EnableTrace();

    // One exchange of the command through the global request frame; the
    // reply is in the global response buffer when true.
    bool Exchange(const TCommand& command);

    // The port was lost (the device went away) during some exchange.
    bool SendFailed() const { return sendFailed_; }
    // The port is lost now: it went away and has not been found again.
    bool PortLost() const { return link_.PortLost(); }
    // Times a lost port was found again.
    long Reopens() const { return link_.Reopens(); }
    long FailedExchanges() const { return failed_; }
    // Requests repeated because a try failed, over every exchange so far.
    long Retries() const { return retries_; }
    TBlockLink& Link() { return link_; }
    // The name the port was opened by ("\\.\COM1" or a path).
    const std::string& PortName() const { return port_.PortName(); }

private:
    TCommPortDriver port_;
    TBlockLink link_;
    long failed_ = 0;
    long retries_ = 0;
    bool sendFailed_ = false;
};
