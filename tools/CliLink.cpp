#include "tools/CliLink.h"

#include "link/LinkState.h"
#include "link/LinkTrace.h"
#include "link/OpenFailureText.h"
#include "tools/CliExit.h"

#include <cstdio>

namespace {

namespace texts {
// When the link gives the pop-up no text of its own.
constexpr const char* NoValidReply = "No valid reply from the electronic block.";
constexpr const char* AnswersAgain = "The electronic block answers again.";
constexpr const char* CannotOpen = "cannot open port";
} // namespace texts

void Report(const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", CliName, text.c_str());
}

} // namespace

TCliLink::TCliLink() {
    ApplyLinkPortDesign(port_);
    link_.SetPortDriver(&port_);
    ResetLinkState();
    LinkHooks().ErrorBox = [](const char* text, const char* caption) {
        Report(std::string(caption) + ": " + text);
    };
    // The port's failure to open, with what the window's box offers as
    // details: where the link leads, the system's reason, what to do.
    LinkHooks().ErrorBoxWithDetails = [](const char* text, const char* caption,
                                         const char* details) {
        LinkHooks().ErrorBox(text, caption);
        if (*details)
            Report(details);
    };
    LinkHooks().ShowPopUp = [] {
        Report(ComErrorText.empty() ? texts::NoValidReply : ComErrorText);
    };
    LinkHooks().ClosePopUp = [] { Report(texts::AnswersAgain); };
}

TCliLink::~TCliLink() {
    LinkHooks() = TLinkHooks();
    ResetLinkState();
}

void TCliLink::EnableTrace() {
    LinkHooks().Trace = [](const TTryTrace& tried) { Report("link: " + TraceLine(tried)); };
    LinkHooks().PortTrace = [](const std::string& event) { Report("port: " + event); };
}

bool TCliLink::Open(const TPortChoice& choice, int32_t storePortIndex) {
    switch (choice.Source) {
    case TPortSource::StoreFile:
        return link_.OpenPort(storePortIndex);
    case TPortSource::ComIndex:
        return link_.OpenPort(choice.ComIndex);
    case TPortSource::Path:
        break;
    }
    // A device by its path, opened the way OpenPort opens a COM port.
    port_.SetPortName(choice.Path);
    port_.SetBaudRateValue(TBlockLink::LinkBaudRate);
    port_.PausePolling();
    if (port_.Connect()) {
        TracePort("opened " + choice.Path);
        return true;
    }
    const std::string details = OpenFailureDetails(port_.LastOpenFailure());
    TracePort("cannot open: " + details);
    Report(std::string(texts::CannotOpen) + " " + (details.empty() ? choice.Path : details));
    return false;
}

bool TCliLink::Exchange(const TCommand& command) {
    const bool ok = link_.Exchange(command);
    if (link_.LastTries > 1)
        retries_ += link_.LastTries - 1;
    if (!ok)
        ++failed_;
    if (link_.LastOutcome() == TLinkOutcome::PortLost)
        sendFailed_ = true;
    return ok;
}
