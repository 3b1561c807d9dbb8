#pragma once

#include <string>

// Turns a single-byte Windows-1251 text into UTF-8, for showing it in a widget.
std::string Cp1251ToUtf8(const char* text);
