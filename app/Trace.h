#pragma once

#include <QLoggingCategory>

// The program's trace, off by default: quenbor.link (each try of each
// exchange: the frame out, the bytes in as hex, the verdict and the flags)
// and quenbor.port (the port opened, failing to open and why, lost, let go,
// found again; the store file's system error). Turned on as usual for Qt,
// e.g. QT_LOGGING_RULES="quenbor.*.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcLink)
Q_DECLARE_LOGGING_CATEGORY(lcPort)

// Hands the link's trace hooks to the two categories.
void InstallTrace();
