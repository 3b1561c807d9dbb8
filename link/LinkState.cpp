/*
 * Keeps the shared pop-up flag and text, and forwards each user-facing event to the matching hook
 * in LinkHooks. Where a hook is empty, the call only updates the flag or does nothing.
 */
#include "link/LinkState.h"

bool ComErrorShown = false;
std::string ComErrorText;

TLinkHooks& LinkHooks() {
    static TLinkHooks hooks;
    return hooks;
}

void ShowErrorBox(const char* text, const char* caption) {
    if (LinkHooks().ErrorBox)
        LinkHooks().ErrorBox(text, caption);
}

void ShowErrorBox(const char* text, const char* caption, const char* details) {
    if (LinkHooks().ErrorBoxWithDetails)
        LinkHooks().ErrorBoxWithDetails(text, caption, details);
    else
        ShowErrorBox(text, caption);
}

void TracePort(const std::string& event) {
    if (LinkHooks().PortTrace)
        LinkHooks().PortTrace(event);
}

void ShowComErrorForm() {
    if (ComErrorShown)
        return;
    // The flag is set before the hook runs, so a hook that calls back in returns early instead of
    // showing the pop-up twice.
    ComErrorShown = true;
    if (LinkHooks().ShowPopUp)
        LinkHooks().ShowPopUp();
}

void CloseComErrorForm() {
    if (!ComErrorShown)
        return;
    ComErrorShown = false;
    if (LinkHooks().ClosePopUp)
        LinkHooks().ClosePopUp();
}

void ResetLinkState() {
    CloseComErrorForm();
    ComErrorText.clear();
}
