/*
 * Reads and writes the oscilloscope window's size and span in an INI file through QSettings,
 * opening the file afresh at each call. Loading starts from the caller's defaults and replaces a
 * value only when the stored one parses and passes its check.
 */
#include "screens/ScopeSettings.h"

#include <QSettings>
#include <algorithm>

namespace {

constexpr const char* WidthKey = "oscilloscope/width";
constexpr const char* HeightKey = "oscilloscope/height";
constexpr const char* SpanKey = "oscilloscope/span_ms";

} // namespace

TScopeSettings LoadScopeSettings(const TScopeSettings& defaults, const QSize& minimum,
                                 const double* spans, int spanCount) {
    QSettings file(ScopeSettingsFile, QSettings::IniFormat);
    TScopeSettings s = defaults;
    bool wide = false;
    bool high = false;
    const int width = file.value(WidthKey).toInt(&wide);
    const int height = file.value(HeightKey).toInt(&high);
    // Width and height count only together: a good width with a missing or too small height keeps
    // the whole default size.
    if (wide && high && width >= minimum.width() && height >= minimum.height())
        s.Size = QSize(width, height);
    bool number = false;
    const double span = file.value(SpanKey).toDouble(&number);
    // The span must equal an offered span exactly; 250 stored with spans {100, 200, 500} keeps the
    // default.
    if (number && std::find(spans, spans + spanCount, span) != spans + spanCount)
        s.SpanMs = span;
    return s;
}

bool SaveScopeSettings(const TScopeSettings& settings) {
    QSettings file(ScopeSettingsFile, QSettings::IniFormat);
    file.setValue(WidthKey, settings.Size.width());
    file.setValue(HeightKey, settings.Size.height());
    file.setValue(SpanKey, settings.SpanMs);
    file.sync();
    return file.status() == QSettings::NoError;
}
