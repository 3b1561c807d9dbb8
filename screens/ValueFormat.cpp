/*
 * Formats with a point through ValueText, then puts the given separator in its place, or the
 * locale's first decimal-point character, or a point when that is empty.
 */
#include "screens/ValueFormat.h"

#include "present/ValueFormat.h"

#include <QLocale>

namespace {
constexpr char Point = '.';
} // namespace

QString FormatValue(float value, QChar decimalSeparator) {
    QString text = QString::fromStdString(ValueText(value, Point));
    return text.replace(QLatin1Char(Point), decimalSeparator);
}

QString FormatValue(float value) {
    const QString separator = QLocale().decimalPoint();
    return FormatValue(value, separator.isEmpty() ? QLatin1Char(Point) : separator.at(0));
}
