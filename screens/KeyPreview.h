#pragma once

#include <functional>

class QWidget;

// A window sees each key before the control that has the focus: `handler`
// gets every key pressed in any of the window's controls made so far and
// says whether it took it (a key it took goes no further).
void InstallKeyPreview(QWidget* window, std::function<bool(int key)> handler);
