#pragma once

#include <functional>
#include <string>

struct TTryTrace;

// Link state, shared by every window that talks to the block: whether the
// link-error pop-up is up and the text it shows.
extern bool ComErrorShown;
extern std::string ComErrorText;

// What the link asks of whoever shows things to the user. The link itself
// has no windows; a program without windows leaves the hooks empty (or
// prints), the windowed program puts its message box and pop-up here.
struct TLinkHooks {
    // A failure the user must acknowledge (message box, one OK).
    std::function<void(const char* text, const char* caption)> ErrorBox;
    // The link-error pop-up appears (ComErrorText holds its text) or goes.
    std::function<void()> ShowPopUp;
    std::function<void()> ClosePopUp;
    // A failure to acknowledge, with the system's reason as details (UTF-8)
    // for whoever wants to read further. Where empty, ErrorBox is used.
    std::function<void(const char* text, const char* caption, const char* details)>
        ErrorBoxWithDetails;
    // Each try of an exchange, for a trace (off when empty).
    std::function<void(const TTryTrace& tried)> Trace;
    // What happens to the port: opened (with its name), failed to open (why),
    // lost, let go, found again; for a trace (off when empty).
    std::function<void(const std::string& event)> PortTrace;
};

TLinkHooks& LinkHooks();

// Reports a failure through the ErrorBox hook, if any.
void ShowErrorBox(const char* text, const char* caption);
// Reports a failure with details through ErrorBoxWithDetails, or through
// ErrorBox without them where that hook is empty.
void ShowErrorBox(const char* text, const char* caption, const char* details);
// Hands a port event to the PortTrace hook, if any.
void TracePort(const std::string& event);
// Marks the pop-up as shown and shows it, unless it is already shown.
void ShowComErrorForm();
// Removes the pop-up if it is shown.
void CloseComErrorForm();

// Test hook: no pop-up, empty text (the hooks stay as they are).
void ResetLinkState();
