#pragma once

#include <functional>

// Message box with the error icon and one OK button, used by the link for
// failures the user must acknowledge. Tests may replace what it does.
void ShowErrorBox(const char* text, const char* caption);

using ErrorBoxHandler = std::function<void(const char* text, const char* caption)>;
// Installs a replacement (an empty handler restores the real message box).
void SetErrorBoxHandler(ErrorBoxHandler handler);
