/*
 * Turns values, times and column titles into the texts the strips show. Values use the C locale
 * with up to seven significant digits, times are seconds with three decimals, axis labels take a
 * precision from the tick step, and "name [unit]" titles are split in two.
 */
#include "screens/TraceText.h"

#include <QLocale>
#include <cmath>

namespace {

constexpr int ValueDigits = 7;
constexpr int TimeDecimals = 3;
constexpr double MsPerSecond = 1000;
constexpr int SecondsPerMinute = 60;
constexpr int SecondsPerHour = 3600;

} // namespace

QString TraceValueText(double value) {
    return QLocale::c().toString(value, 'g', ValueDigits);
}

QString TraceTimeText(double ms) {
    return QString::number(ms / MsPerSecond, 'f', TimeDecimals) + " s";
}

QString AxisTimeText(double ms, double stepMs) {
    const double seconds = ms / MsPerSecond;
    if (stepMs < MsPerSecond) {
        // Enough decimals to tell ticks apart: a 250 ms step is 0.25 s, -log10 gives 0.60 and ceil
        // gives 1, so 12500 ms reads "12.5 s".
        const int decimals =
            std::max(0, static_cast<int>(std::ceil(-std::log10(stepMs / MsPerSecond))));
        return QString::number(seconds, 'f', decimals) + " s";
    }
    // The sign is taken off so that / and % work on a non-negative count, then it is put back as a
    // prefix. For example, 3723000 ms rounds to 3723 s and reads "1:02:03".
    const long long whole = std::llround(seconds);
    const long long sign = whole < 0 ? -1 : 1;
    const long long a = whole * sign;
    const QString minutesSeconds =
        QString("%1:%2")
            .arg(a % SecondsPerHour / SecondsPerMinute, 2, 10, QChar('0'))
            .arg(a % SecondsPerMinute, 2, 10, QChar('0'));
    const QString prefix = sign < 0 ? "-" : "";
    if (a >= SecondsPerHour)
        return prefix + QString::number(a / SecondsPerHour) + ":" + minutesSeconds;
    if (stepMs < SecondsPerMinute * MsPerSecond)
        return prefix + QString::number(a) + " s";
    return prefix + minutesSeconds;
}

void SplitColumnName(const QString& column, QString& name, QString& unit) {
    const int open = column.lastIndexOf(" [");
    if (open < 0 || !column.endsWith(']')) {
        name = column;
        unit.clear();
        return;
    }
    name = column.left(open);
    // "rpm_x [1/min]" has open 5 and size 13, so 5 characters from 7 give "1/min".
    unit = column.mid(open + 2, column.size() - open - 3);
}
