/*
 * Builds the details of a failed port open in the form path, arrow and link target, system reason,
 * advice. Advice that is the same on every system is chosen here; the rest comes from the system's
 * OpenFailureAdvice.
 */
#include "link/OpenFailureText.h"

#include "link/OpenFailureAdvice.h"

namespace {

constexpr const char* Arrow = " \u2192 ";
// The advice that is the same on every system; the rest is the system's.
std::string Advice(const platform::OpenFailure& f) {
    switch (f.kind) {
    case platform::OpenFailureKind::NotSerialLine:
        return "This is no serial port.";
    case platform::OpenFailureKind::SettingsRefused:
        return "The port refused the line settings.";
    default:
        return OpenFailureAdvice(f);
    }
}

} // namespace

std::string OpenFailureDetails(const platform::OpenFailure& failure) {
    if (failure.kind == platform::OpenFailureKind::None)
        return "";
    std::string text = failure.path;
    // Only a path that was a link has a target, so a plain path reads just "path: reason.".
    if (!failure.target.empty())
        text += Arrow + failure.target;
    text += ": ";
    text += platform::SystemErrorText(failure.error);
    // SystemErrorText gives its text without a final full stop, so the sentence is closed here.
    text += ".";
    const std::string advice = Advice(failure);
    if (!advice.empty())
        text += " " + advice;
    return text;
}
