#pragma once

#include <functional>

// Message box with the error icon and one OK button, for failures the user
// must acknowledge. Tests may replace what it does.
void ShowErrorMessage(const char* text, const char* caption);

using ErrorMessageHandler = std::function<void(const char* text, const char* caption)>;
// Installs a replacement (an empty handler restores the real message box).
void SetErrorMessageHandler(ErrorMessageHandler handler);
