#pragma once

#include "tools/PortDoctor.h"

#include <string>

// The port doctor's report as text: the adapters as a table, the modem
// manager, the folder's port links, then what to do about each problem.
std::string FormatPortReport(const TPortReport& report, const platform::TScanRoots& roots);

// One adapter column's words, as the table shows them.
const char* AccessWord(platform::TAccess access);
