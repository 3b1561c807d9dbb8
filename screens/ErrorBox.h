#pragma once

#include <functional>

// Message box with the error icon and one OK button, for failures the user
// must acknowledge. Tests may replace what it does.
void ShowErrorMessage(const char* text, const char* caption);

// The same with the system's reason behind the failure (UTF-8), which the
// box offers under its details button. An installed replacement gets the
// text and caption only.
void ShowErrorMessageWithDetails(const char* text, const char* caption, const char* details);

using ErrorMessageHandler = std::function<void(const char* text, const char* caption)>;
// Installs a replacement (an empty handler restores the real message box).
void SetErrorMessageHandler(ErrorMessageHandler handler);
