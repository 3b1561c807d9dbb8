#pragma once

#include <QSize>
#include <QString>

// What the oscilloscope window remembers between runs, in a small settings
// file of its own beside the store file (the current folder): its size and
// its time span. The store file's 72 bytes know nothing of it.
struct TScopeSettings {
    QSize Size;
    double SpanMs = 0;
};

// The file's name in the current folder.
constexpr const char* ScopeSettingsFile = "qb_scope.ini";

// The settings of the file; `defaults` for what it lacks or holds out of
// range (a span that is none of `spans`, a size under `minimum`).
TScopeSettings LoadScopeSettings(const TScopeSettings& defaults, const QSize& minimum,
                                 const double* spans, int spanCount);
// False when the file cannot be written.
bool SaveScopeSettings(const TScopeSettings& settings);
