#include "app/Trace.h"

#include "link/LinkState.h"
#include "link/LinkTrace.h"

// Debug messages are off until a logging rule turns them on.
Q_LOGGING_CATEGORY(lcLink, "quenbor.link", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPort, "quenbor.port", QtInfoMsg)

void InstallTrace() {
    // The hooks are set only when the category is on: a trace nobody reads
    // costs the exchange nothing.
    if (lcLink().isDebugEnabled())
        LinkHooks().Trace = [](const TTryTrace& tried) {
            qCDebug(lcLink).noquote() << QString::fromStdString(TraceLine(tried));
        };
    if (lcPort().isDebugEnabled())
        LinkHooks().PortTrace = [](const std::string& event) {
            qCDebug(lcPort).noquote() << QString::fromStdString(event);
        };
}
